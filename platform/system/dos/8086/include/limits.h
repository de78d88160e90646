/* llvm-cbe's C includes this header and uses nothing of it. */
