# Writes the build's manifest and the service worker from its template. The
# build is named by the program's version and a digest of every file the
# page loads; the manifest (build.json) lists each file with its size and
# SHA-256, so that the worker can tell a whole file of this build from a
# cut one or one of another build.
# Called with -DTEMPLATE= -DOUT= -DDIR= -DFILES= -DVERSION=
set(digests "")
set(listed "")
foreach(name ${FILES})
    file(SHA256 ${DIR}/${name} digest)
    file(SIZE ${DIR}/${name} size)
    string(APPEND digests "${name} ${digest}\n")
    if(NOT listed STREQUAL "")
        string(APPEND listed ",\n")
    endif()
    string(APPEND listed "    {\"name\": \"${name}\", \"size\": ${size}, \"sha256\": \"${digest}\"}")
endforeach()
string(SHA256 build "${digests}")
string(SUBSTRING "${build}" 0 16 build)
set(CURVANA_BUILD "${VERSION}-${build}")
file(WRITE ${DIR}/build.json "{\n  \"build\": \"${CURVANA_BUILD}\",\n  \"files\": [\n${listed}\n  ]\n}\n")
configure_file(${TEMPLATE} ${OUT} @ONLY)
