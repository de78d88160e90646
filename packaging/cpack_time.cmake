# Read by cpack before it packs (CPACK_PROJECT_CONFIG_FILE): the caller's
# SOURCE_DATE_EPOCH, or else the release's date from
# packaging/debian/changelog, for everything cpack runs, so that the strip
# of a Windows program stamps that time too, not the time of the run.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_DOSFILTERS_RELEASE_EPOCH})
endif()
