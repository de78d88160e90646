# Run by cpack after it has made its packages (CPACK_POST_BUILD_SCRIPTS):
# each is made again from its own contents, so that it is the same byte for
# byte wherever and whenever it is made, with any umask: its time is
# SOURCE_DATE_EPOCH, or the release's date from packaging/debian/changelog
# when the caller sets none; its files are root's, with modes 0644 or
# 0755, in sorted order. A .deb is made again by dpkg-deb, a ZIP by
# make_zip.py.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch $ENV{SOURCE_DATE_EPOCH})
else()
  set(epoch ${CPACK_DOSFILTERS_RELEASE_EPOCH})
endif()

function(run)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${epoch} ${ARGN} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "making the package again failed: ${ARGN}")
  endif()
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.deb$")
    find_program(DPKG_DEB dpkg-deb)
    if(NOT DPKG_DEB)
      message(WARNING "no dpkg-deb: ${package} is as CPack made it, and carries the umask and the time")
      continue()
    endif()
    set(tree ${package}.contents)
    file(REMOVE_RECURSE ${tree})
    run(${DPKG_DEB} --raw-extract ${package} ${tree})
    run(chmod -R u+rwX,go+rX,go-w ${tree})
    run(find ${tree} -exec touch -h -d @${epoch} {} +)
    # gzip, not dpkg-deb's default xz: threaded xz would depend on the
    # number of processors.
    run(${DPKG_DEB} --root-owner-group -Zgzip -z9 --build ${tree} ${package})
    file(REMOVE_RECURSE ${tree})
  elseif(package MATCHES "\\.zip$")
    if(NOT CPACK_DOSFILTERS_PYTHON)
      message(WARNING "no python3: ${package} is as CPack made it, and carries the umask and the time")
      continue()
    endif()
    run(${CPACK_DOSFILTERS_PYTHON} ${CPACK_DOSFILTERS_MAKE_ZIP} --default-time ${epoch} --again ${package})
  endif()
endforeach()
