# Every target is built warning-free under -Wall -Wextra.
add_compile_options(-Wall -Wextra)
