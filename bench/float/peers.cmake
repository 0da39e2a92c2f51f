find_package(fmt REQUIRED)
find_package(double-conversion REQUIRED)
target_link_libraries(${target} PRIVATE fmt::fmt double-conversion::double-conversion)
