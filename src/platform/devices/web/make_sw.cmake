# Writes the service worker from its template: the cache's version is the
# program's version and a digest of the files it keeps, in the order given.
# Called with -DTEMPLATE= -DOUT= -DDIR= -DFILES= -DVERSION=
set(digests "")
set(kept "")
foreach(name ${FILES})
    file(SHA256 ${DIR}/${name} digest)
    string(APPEND digests "${digest}\n")
    string(APPEND kept "  '${name}',\n")
endforeach()
string(SHA256 build "${digests}")
string(SUBSTRING "${build}" 0 16 build)
set(CURVANA_CACHE_VERSION "${VERSION}-${build}")
set(CURVANA_KEPT_FILES "${kept}")
configure_file(${TEMPLATE} ${OUT} @ONLY)
