# The Debian package of what `cmake --install` puts in place:
#   cd build && cpack -G DEB
# makes build/harrowvine-seed_VERSION_ARCH.deb, installed under /usr. Its
# runtime dependencies (htslib, cairo, libcrypto and what they need) are
# worked out from the programs by dpkg-shlibdeps (Debian package dpkg-dev).
set(CPACK_PACKAGE_NAME harrowvine-seed)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Harrowvine-Seed")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "QTL mapping of seed traits in immortalized-F2 populations")
set(CPACK_PACKAGE_DESCRIPTION
    "harrowvine-seed maps quantitative trait loci of seed traits in an\n"
    "immortalized-F2 population: maternal and offspring additive and dominance\n"
    "effects, their interactions with environments and epistasis, with\n"
    "permutation thresholds and a mixed linear model. With it come\n"
    "harrowvine-import, -tables, -merge, -plot and -simulate, their manual\n"
    "pages, a Snakemake workflow and example data sets.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Harrowvine-Seed developers <harrowvine-seed@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "snakemake")
include(CPack)
