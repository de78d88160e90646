/* libstdc++'s configuration asks the C library for its version; there is
   none here. */
#pragma once
#define __GLIBC_PREREQ(major, minor) 0
