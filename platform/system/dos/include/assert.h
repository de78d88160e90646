/* No assertions in the DOS build: there is nowhere to report them. */
#define assert(condition) ((void)0)
