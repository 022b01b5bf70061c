# Writes the site's service worker (sw.js) from its template, once every other file of the site
# is in place: the list of those files and the site's version, a hash of their names and
# contents, so that any change to the site is a new sw.js and a new cache. Written only when it
# changes. Usage: cmake -DSITE_DIR=DIR -DTEMPLATE=sw.js.in -P offline.cmake
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${SITE_DIR} ${SITE_DIR}/*)
list(SORT files)
set(listing "")
set(SITE_FILES "")
foreach(file IN LISTS files)
  # The worker itself is not its own content; hidden files are never served.
  if(file STREQUAL "sw.js" OR file MATCHES "(^|/)\\.")
    continue()
  endif()
  file(SHA256 ${SITE_DIR}/${file} hash)
  string(APPEND listing "${file} ${hash}\n")
  string(APPEND SITE_FILES "  '${file}',\n")
endforeach()
string(SHA256 version "${listing}")
string(SUBSTRING ${version} 0 16 SITE_VERSION)
configure_file(${TEMPLATE} ${SITE_DIR}/sw.js @ONLY)
