#include <cstdio>

// The program entry arrives with the application shell; until then the executable only reports that.
int main() {
  std::fputs("Voxelmoor Loam: the application shell is not built yet\n", stderr);
  return 1;
}
