// Files and folders of the tests' own under /tmp, each with a name no other
// test or session has: a Wine prefix, a session bus's socket, an X authority
// file, the benchmark's pipes.
#pragma once

#include <string>

// Makes a folder "/tmp/mirabuz-<purpose>-XXXXXX" (the X's made unique) and
// returns its path; throws, saying why, if it cannot be made.
std::string temporaryFolder(const std::string& purpose);
// The same for an empty file.
std::string temporaryFile(const std::string& purpose);
