find_package(absl REQUIRED)
target_link_libraries(${target} PRIVATE absl::btree absl::flat_hash_map absl::hash)
