/*
 * Declares the accessor for the program's version text.
 */
#pragma once
namespace Corvala::Skerrit::App {
const char* Version();
}
