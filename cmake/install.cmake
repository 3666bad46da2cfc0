# What `cmake --install` puts beside the programs (each program installs
# itself, see hifus_program in src/): the bundled mass tables, the README with
# its figure, and the libraries with their headers for find_package(hifus).
include(CMakePackageConfigHelpers)

install(FILES ${PROJECT_SOURCE_DIR}/data/Mexcess95.dat ${PROJECT_SOURCE_DIR}/data/ame2020.dat
        DESTINATION ${CMAKE_INSTALL_DATADIR}/hifus)
install(PROGRAMS ${PROJECT_SOURCE_DIR}/tools/slurm/hifus-scan.sbatch DESTINATION ${CMAKE_INSTALL_DATADIR}/hifus/slurm)

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
foreach(licence LICENSE LICENSE.md LICENSE.txt COPYING)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${licence})
    install(FILES ${PROJECT_SOURCE_DIR}/${licence} DESTINATION ${CMAKE_INSTALL_DOCDIR})
  endif()
endforeach()

install(TARGETS ${hifus_libraries} hifus_core EXPORT hifusTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/hifus
        FILES_MATCHING PATTERN "*.hpp" PATTERN plot EXCLUDE)

set(hifus_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/hifus)
install(EXPORT hifusTargets NAMESPACE hifus:: DESTINATION ${hifus_cmake_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/hifusConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/hifusConfig.cmake
                              INSTALL_DESTINATION ${hifus_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/hifusConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/hifusConfig.cmake ${PROJECT_BINARY_DIR}/hifusConfigVersion.cmake
        DESTINATION ${hifus_cmake_dir})
