// Forced into every file of the DOS build: libstdc++'s headers in their
// freestanding subset. <bit> has to come in once before the hosted parts
// are turned off, and nothing that allocates may be used.
#pragma once
#include <bits/c++config.h>
#include <bit>
#undef _GLIBCXX_HOSTED
#define _GLIBCXX_HOSTED 0
