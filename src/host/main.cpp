#include <cstdio>
int main() {
  std::fputs("Dravel5: the server is not built yet\n", stderr);
  return 0;
}
