# Units a unity build (CMAKE_UNITY_BUILD, the debug-asan preset) compiles on
# their own, each with the reason it cannot share a batch with its neighbours.
# Batches follow the file order, so a new unit moves its neighbours into other
# batches: a file-local name that repeats another unit's of the same target is
# better renamed than listed here.

# tolva_unity_apart(<target> <source, relative to the project> <reason>)
function(tolva_unity_apart target source reason)
  if(TARGET ${target})
    set_source_files_properties(${PROJECT_SOURCE_DIR}/${source} TARGET_DIRECTORY ${target}
                                PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()

tolva_unity_apart(tolva_foundation src/foundation/tolva_data_row.cpp
                  "its file-local StripBrackets is ambiguous beside text_editing's")
tolva_unity_apart(tolva_store src/store/database_image_prefetch.cpp
                  "a member's type in the anonymous namespace: GCC allows that only in the main file")
tolva_unity_apart(tolva_records src/records/hazard_texts.cpp
                  "its file-local Contains repeats class_reducer's")
tolva_unity_apart(tolva_records src/records/cell_texts.cpp
                  "its file-local ValueText repeats cell_display_text's")
tolva_unity_apart(tolva_records src/records/hghs_info.cpp
                  "its file-local StringsJSON repeats dossier_info's")
tolva_unity_apart(tolva_shell src/shell/single_instance.cpp
                  "members' types in the anonymous namespace: GCC allows that only in the main file")
