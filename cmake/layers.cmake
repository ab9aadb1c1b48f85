# The layers check (scripts/check_layers.py) as tests: the areas' includes
# against the map that oxel_framework_areas() wrote, the README's table of
# layers against the declarations, and the checker itself on small trees.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME layers.includes_and_cycles
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/scripts/check_layers.py
          --map ${OXEL_AREA_MAP} --root ${CMAKE_SOURCE_DIR} --readme ${CMAKE_SOURCE_DIR}/README.md)
add_test(NAME layers.checker
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tests/scripts/check_layers_test.py)
