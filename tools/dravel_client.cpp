/*
 * Writes one notice to stderr and exits with status 0.
 */
#include <cstdio>
int main() {
  std::fputs("dravel-client: not built yet\n", stderr);
  return 0;
}
