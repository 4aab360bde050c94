/*
 * Returns the version text that the build defines as SKERRIT_VERSION.
 */
#include "app/core/Version.h"
namespace Corvala::Skerrit::App {
const char* Version() { return SKERRIT_VERSION; }
}  // namespace Corvala::Skerrit::App
