// Stored counts are signed 32-bit: a count at the end of its range stays there instead of
// wrapping (a file may hold 2147483647 diamonds; one more must not make them negative).
#pragma once
#include <climits>

namespace Corvala::Skerrit {

inline int AddToCounter(int count, int n) {
    int sum;
    if (__builtin_add_overflow(count, n, &sum)) return n > 0 ? INT_MAX : INT_MIN;
    return sum;
}

}  // namespace Corvala::Skerrit
