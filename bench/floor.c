/* floor: the least that any durable, atomic rewrite of a file must do, as a
 * whole process: read the file, write its bytes to a temporary file beside
 * it, flush that file to the disk, rename it over the file, flush the
 * directory. bench/compare.sh measures fbrenew against it.
 *   floor FILE
 */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: floor FILE\n");
    return 2;
  }
  const char* path = argv[1];
  int in = open(path, O_RDONLY);
  struct stat info;
  if (in < 0 || fstat(in, &info) != 0) return 1;
  size_t size = (size_t)info.st_size;
  char* bytes = malloc(size + 1);
  size_t have = 0;
  for (;;) {
    ssize_t got = read(in, bytes + have, size + 1 - have);
    if (got < 0) return 1;
    if (got == 0) break;
    have += (size_t)got;
    if (have == size + 1) return 1; /* grew meanwhile: not measured */
  }
  close(in);

  char directory[4096];
  const char* slash = strrchr(path, '/');
  if (slash == NULL) {
    strcpy(directory, ".");
  } else {
    size_t length = (size_t)(slash - path);
    memcpy(directory, path, length);
    directory[length == 0 ? 1 : length] = 0;
    if (length == 0) directory[0] = '/';
  }
  char temp[4200];
  snprintf(temp, sizeof temp, "%s/.floor-XXXXXX", directory);
  int out = mkstemp(temp);
  if (out < 0) return 1;
  for (size_t done = 0; done < have;) {
    ssize_t put = write(out, bytes + done, have - done);
    if (put <= 0) return 1;
    done += (size_t)put;
  }
  if (fsync(out) != 0 || close(out) != 0) return 1;
  if (rename(temp, path) != 0) return 1;
  int dir = open(directory, O_RDONLY | O_DIRECTORY);
  if (dir < 0 || fsync(dir) != 0) return 1;
  close(dir);
  free(bytes);
  return 0;
}
