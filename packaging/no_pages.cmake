# Run where the build found no mandoc: by cpack before it packs the Windows
# ZIP (CPACK_PRE_BUILD_SCRIPTS), and by the DOS ZIP's rule before it packs.
# A ZIP without the manual pages that its README names is not made.
message(FATAL_ERROR "the ZIP's manual pages need mandoc, which this build did not find: "
  "apt-get install mandoc, then configure the build again")
