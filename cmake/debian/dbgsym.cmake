# Run by CPack after the packages are made: CMake 3.25 writes the -dbgsym
# packages' md5sums with the paths of its staging folder, which lintian
# rejects. Each .ddeb is unpacked, given the sums of its installed paths and
# packed again. Its documentation folder is a link to its package's, as
# Debian's own -dbgsym packages have it: the copyright and changelog are the
# package's, which the -dbgsym package depends on.
set(ddebs)
foreach(f IN LISTS CPACK_PACKAGE_FILES)
  if(f MATCHES "\\.ddeb$")
    list(APPEND ddebs "${f}")
  endif()
endforeach()
file(GLOB more "${CPACK_PACKAGE_DIRECTORY}/*.ddeb")
list(APPEND ddebs ${more})
list(REMOVE_DUPLICATES ddebs)
foreach(ddeb IN LISTS ddebs)
  set(dir "${ddeb}.tree")
  file(REMOVE_RECURSE "${dir}")
  execute_process(COMMAND dpkg-deb -R "${ddeb}" "${dir}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -R ${ddeb} failed")
  endif()
  execute_process(COMMAND sh -c "pkg=$(sed -n 's/^Package: \\(.*\\)-dbgsym$/\\1/p' DEBIAN/control) && [ -n \"$pkg\" ] && mkdir -p usr/share/doc && rm -rf usr/share/doc/$pkg-dbgsym && ln -s $pkg usr/share/doc/$pkg-dbgsym"
                  WORKING_DIRECTORY "${dir}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "documentation link of ${ddeb} failed")
  endif()
  execute_process(COMMAND sh -c "find usr -type f | LC_ALL=C sort | xargs -r md5sum > DEBIAN/md5sums"
                  WORKING_DIRECTORY "${dir}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "md5sums of ${ddeb} failed")
  endif()
  execute_process(COMMAND dpkg-deb --root-owner-group -b "${dir}" "${ddeb}" OUTPUT_QUIET RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -b ${ddeb} failed")
  endif()
  file(REMOVE_RECURSE "${dir}")
endforeach()
