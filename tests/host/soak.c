/* soak THREADS ROUNDS DPI DOCUMENT...
 *
 * Draws the documents as a server would, round after round in one process: the first round on one
 * thread, the others shared among THREADS. Fails when a document's pixels or result change between
 * rounds, or when a round leaves objects, blocks or open files behind. */
#define _POSIX_C_SOURCE 200809L

#include <dirent.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "veltrip/veltrip.h"

/* Main rejects thread counts above kMaxThreads because RunRound keeps its thread handles in an
   array of that size. */
enum { kMaxThreads = 64, kMaxPages = 20, kMaxSide = 4000, kThreadStackSize = 1 << 20 };

typedef struct {
  char** paths;
  int count;
  int dpi;
  /* Written in round 1, which has a single worker, and just read in later rounds, so the threads
     share it without a lock. */
  uint64_t* sums; /* of each document, from the first round */
  int round;
  /* The next turn to hand out. Workers take turns by atomic increment, so no two of them draw the
     same document in one round. */
  atomic_int next;
  /* Adds up over the rounds: a document that differs in two rounds counts twice. */
  atomic_int changed;
} Soak;

/* The result depends on the order of the values. A product carries bits upward only, so the high
   half of the old sum is added back into the low bits. */
static uint64_t Mix(uint64_t sum, uint64_t value) {
  return (sum ^ value) * 0x100000001B3 + (sum >> 32);
}

static uint64_t MixPixels(uint64_t sum, RipTarget* target) {
  ObjectHeader* buffer = VeltRIP_GetTargetBuf(target);
  const uint8_t* data = GCO_METHOD(uint8_t * (*)(ObjectHeader*), buffer, IMAGE_DATA)(buffer);
  const size_t size = GCO_METHOD(size_t(*)(ObjectHeader*), buffer, IMAGE_DATA_SIZE)(buffer);
  for (size_t i = 0; i < size; i += sizeof(uint32_t)) {
    uint32_t pixel;
    memcpy(&pixel, data + i, sizeof pixel);
    sum = Mix(sum, pixel);
  }
  return sum;
}

/* Converts points, 72 to the inch, to whole pixels: 612 points at 150 dpi give 1275. The limits
   are applied before the cast, and an empty or inverted box still gives a side of 1. */
static int32_t Side(double points, int dpi) {
  const double pixels = points * dpi / 72;
  return pixels > kMaxSide ? kMaxSide : pixels >= 1 ? (int32_t)pixels : 1;
}

static uint64_t DrawDocument(const char* path, int dpi) {
  RipDocument* document = VeltRIP_OpenFile(path, NULL, NULL);
  double box[4] = {0};
  VeltRIP_GetPageBBox(document, 0, box);
  const TargetSpec spec = {.Info = {.Width = Side(box[2] - box[0], dpi),
                                    .Height = Side(box[3] - box[1], dpi),
                                    .NComponents = 4,
                                    .BitsPerComponent = 8},
                           .XResolution = (uint16_t)dpi,
                           .YResolution = (uint16_t)dpi};
  RipTarget* target = VeltRIP_CreateTarget(document, NULL, &spec);
  uint64_t sum = 0;
  /* Without a target the loop is skipped and the sum stays 0. The first result other than
     VELTRIP_OK ends the document. */
  for (int page = 0, result = VELTRIP_OK; target && result == VELTRIP_OK && page < kMaxPages;
       ++page) {
    result = VeltRIP_DrawNextPage(document, target);
    /* A failing result is mixed in along with the pixels drawn so far, so a change of error shows
       up too. The end of the pages adds nothing. */
    sum = result == VELTRIP_NO_MORE_PAGES ? sum : MixPixels(Mix(sum, (uint64_t)result), target);
  }
  VeltRIP_CloseTarget(target);
  VeltRIP_CloseFile(document);
  return sum;
}

/* Every other round goes backwards, so that each document follows different ones. */
static void* Work(void* argument) {
  Soak* soak = argument;
  for (int turn; (turn = soak->next++) < soak->count;) {
    /* With five documents, turn 0 is document 0 in odd rounds and document 4 in even ones. */
    const int index = soak->round % 2 ? turn : soak->count - 1 - turn;
    const uint64_t sum = DrawDocument(soak->paths[index], soak->dpi);
    if (soak->round == 1) soak->sums[index] = sum;
    if (sum == soak->sums[index]) continue;
    printf("changed: %s\n", soak->paths[index]);
    ++soak->changed;
  }
  return NULL;
}

static void RunRound(Soak* soak, int thread_count) {
  pthread_t threads[kMaxThreads];
  pthread_attr_t small_stack;
  pthread_attr_init(&small_stack);
  pthread_attr_setstacksize(&small_stack, kThreadStackSize);
  /* Must be reset before any thread starts, since the last round left it at or above count. */
  soak->next = 0;
  for (int i = 0; i < thread_count; ++i) pthread_create(&threads[i], &small_stack, Work, soak);
  /* Once all workers are joined, main can look for leftovers without a drawing still in progress. */
  for (int i = 0; i < thread_count; ++i) pthread_join(threads[i], NULL);
  pthread_attr_destroy(&small_stack);
}

/* The count includes the entries "." and ".." and the descriptor of the directory itself, so it is
   useful only for comparison with another call. */
static int CountOpenFiles(void) {
  DIR* directory = opendir("/proc/self/fd");
  int count = 0;
  while (readdir(directory)) ++count;
  closedir(directory);
  return count;
}

static long ResidentMegabytes(void) {
  FILE* status = fopen("/proc/self/statm", "r");
  long pages = 0;
  if (fscanf(status, "%*d %ld", &pages) != 1) pages = 0;
  fclose(status);
  return pages * sysconf(_SC_PAGESIZE) >> 20;
}

static double Seconds(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
  if (argc < 5 || atoi(argv[1]) < 1 || atoi(argv[1]) > kMaxThreads) {
    fputs("usage: soak THREADS ROUNDS DPI DOCUMENT...\n", stderr);
    return 2;
  }
  Soak soak = {.paths = argv + 4, .count = argc - 4, .dpi = atoi(argv[3])};
  soak.sums = calloc((size_t)soak.count, sizeof *soak.sums);
  const int open_files = CountOpenFiles();
  bool leaked = false;
  for (soak.round = 1; soak.round <= atoi(argv[2]); ++soak.round) {
    const double start = Seconds();
    RunRound(&soak, soak.round == 1 ? 1 : atoi(argv[1]));
    /* The flag stays set once a round leaks, yet the report still runs in each later round. */
    leaked |= GCO_leakReport() || CountOpenFiles() != open_files;
    printf("round %d: %.3f s, %ld MB resident, %d documents changed, %s\n", soak.round,
           Seconds() - start, ResidentMegabytes(), soak.changed,
           leaked ? "LEAKED" : "nothing left");
  }
  free(soak.sums);
  return leaked || soak.changed > 0;
}
