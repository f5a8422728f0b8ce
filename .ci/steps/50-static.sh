# Static checks: clang-tidy with the checks in .clang-tidy over the library,
# the tool and the fuzz targets, and cppcheck over src/. Any finding fails.
set -euo pipefail
source .ci/lib.sh
need_packages make cmake clang-14 clang-tidy-14 cppcheck libgtest-dev

# Only the compile commands are needed, not a build.
cmake -S . -B build/static -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
  -DFDPRESERVE_BUILD_FUZZERS=ON >/dev/null
files=()
for file in src/*.cpp fuzz/*.cpp; do
  # Platform files of other systems (file_io_windows.cpp) have no compile
  # command here; the Windows step compiles them with -Werror.
  grep -q "/${file}\"" build/static/compile_commands.json && files+=("${file}")
done
printf '%s\n' "${files[@]}" | xargs -P "$(nproc)" -n 1 clang-tidy-14 -p build/static --quiet
echo "clang-tidy: ${#files[@]} files clean"

cppcheck --enable=warning,performance,portability --std=c++17 --language=c++ --inline-suppr \
  --error-exitcode=1 --quiet -I src src
echo "cppcheck: src/ clean"
