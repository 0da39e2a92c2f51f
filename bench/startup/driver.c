/* Runs programs as whole processes, interleaved (A B C A B C ...), and prints
 * per program the median wall time from spawn to reaped exit with its
 * quartiles, then per round the ratio of the first program to each other
 * one (median and quartiles of those ratios): interleaving keeps a ratio's
 * two runs close in time, so drift of a shared machine cancels.
 * Usage: driver ROUNDS PROG...   (stdout of the programs goes to /dev/null) */
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

static int cmp(const void* a, const void* b) {
  double x = *(const double*)a, y = *(const double*)b;
  return x < y ? -1 : x > y;
}

static double quantile(double* v, int n, double q) {
  qsort(v, n, sizeof *v, cmp);
  double at = q * (n - 1);
  int i = (int)at;
  return i + 1 < n ? v[i] + (at - i) * (v[i + 1] - v[i]) : v[i];
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: driver ROUNDS PROG...\n");
    return 2;
  }
  int rounds = atoi(argv[1]), progs = argc - 2;
  double* t = malloc(sizeof(double) * rounds * progs);
  double* scratch = malloc(sizeof(double) * rounds);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  for (int r = -rounds / 10; r < rounds; ++r) { /* the first tenth warms caches */
    for (int p = 0; p < progs; ++p) {
      char* args[] = {argv[2 + p], NULL};
      pid_t pid;
      int status;
      double start = now();
      if (posix_spawn(&pid, argv[2 + p], &fa, NULL, args, environ) != 0) {
        perror(argv[2 + p]);
        return 1;
      }
      waitpid(pid, &status, 0);
      double took = now() - start;
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "%s failed\n", argv[2 + p]);
        return 1;
      }
      if (r >= 0) t[r * progs + p] = took;
    }
  }
  for (int p = 0; p < progs; ++p) {
    for (int r = 0; r < rounds; ++r) scratch[r] = t[r * progs + p] * 1e3;
    printf("time %s %.4f %.4f %.4f\n", argv[2 + p], quantile(scratch, rounds, 0.5),
           quantile(scratch, rounds, 0.25), quantile(scratch, rounds, 0.75));
  }
  for (int p = 1; p < progs; ++p) {
    for (int r = 0; r < rounds; ++r) scratch[r] = t[r * progs] / t[r * progs + p];
    printf("ratio %s %.3f %.3f %.3f\n", argv[2 + p], quantile(scratch, rounds, 0.5),
           quantile(scratch, rounds, 0.25), quantile(scratch, rounds, 0.75));
  }
  return 0;
}
