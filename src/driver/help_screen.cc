/*
 * Holds the help screen's texts as tables of lines and writes them with CR LF ends whatever the
 * platform. ShowHelp writes the help text, then the prompt with no line end, flushes, waits for
 * Enter only when input is a terminal, and writes the examples. ShowHelpWithoutPause writes the
 * help text, the examples and the options-and-statuses table in one go, with no prompt. kUsageLine
 * sits inside the help text and is also what UsageError reports, so the usage a user sees is the
 * same in both places.
 */
#include "driver/help_screen.h"

#include <cstddef>
#include <string>

#include "driver/driver.h"

namespace fbrenew {
namespace {

// Every line is written with its leading and trailing blanks as they stand.
const char* const kHelpText[] = {
    " FBRENEW removes a specified file from a files.bbs and ",
    " replaces it with a new one. Most useful when a new nodediff",
    " arrives and the files.bbs needs updating to the new",
    " NODELIST.xxx name",
    "",
    kUsageLine,
    "",
    "<files.bbs>    : A files.bbs style text file to update",
    "<oldname>      : The name of the old file in the list.",
    "<newname>      : The name of the new file. if omitted, the old file is "
    "removed",
    "                 but no new entry is made.",
    "<description>  : the description text (including any download counters) "
    "for",
    "                 the file.",
    "",
    "/              : when used as the first char of the <oldname> parameter,",
    "                 FBRENEW will create a new entry in the files.bbs.",
    "                 <group> is the group number in the files.bbs (each "
    "\"group\"",
    "                 is separated by one or more blank lines and started by a "
    "line",
    "                 starting with a non-blank). An \"S\" will treat the "
    "group as",
    "                 being sorted : inserting the file in the appropriate "
    "place.",
    "",
    "Also :   FBRENEW <files.bbs> /CLEAN",
    "         Removes all non-existant files from the files.bbs.",
    "",
};

// Written with no line end, so the cursor waits just behind it; ShowHelpWithoutPause never writes
// it.
const char kPrompt[] = "Press ENTER for examples.";

// Shown after the pause in ShowHelp, or straight after the help text in ShowHelpWithoutPause.
const char* const kExamples[] = {
    " Update the nodelist.xxx entry :",
    "     FBRENEW files.bbs nodelist.001 nodelist.008 Nodelist for day 8",
    "",
    " Add a new entry to the third group of files :",
    "     FBRENEW files.bbs /3 game.zip A Great new game !",
    "",
    " Add to the third group, and sort:",
    "     FBRENEW files.bbs /S3 game.zip A Great new game !",
    "",
    " Add to the end of the file :",
    "     FBRENEW files.bbs / game.zip A Great new game !",
};

// What --help adds after the examples: the options and the exit statuses.
const char* const kOptionsAndStatuses[] = {
    "",
    "Options (before <files.bbs>; -- ends them):",
    "  -f FILE, --commands FILE  every edit in FILE, one per line as after",
    "                            <files.bbs>, in one run (- : standard input)",
    "  -n, --dry-run             change nothing; show the change as a diff",
    "  -b, --backup              keep the list as it was in its .bak file",
    "  -q, --quiet               nothing on standard output but -n's diff",
    "  -d FILE, --description-file FILE  the new entry's description, lines",
    "                            below it as the list's own | lines (- : stdin)",
    "  --diz ARCHIVE             the description from the archive's FILE_ID.DIZ",
    "  -i, --indented            indented lines belong to the entry above",
    "  -k, --keep-description    a rename keeps the old description",
    "  -x, --exact               the old name is an entry's whole name",
    "  -v, --verbose             say what each edit did",
    "  -C CHARSET, --charset CHARSET  the list's character set (cp437 ...)",
    "  --diz-charset CHARSET     the FILE_ID.DIZ's character set (default: a",
    "                            DOS code page given by -C, else cp437)",
    "  --wait SECONDS            wait for another run's lock (30; 0: no wait)",
    "  -h, --help, /?            this help;  --version: the banner alone",
    "",
    "Whole-list upkeep: fbrenew [options] <files.bbs>... (no edit words)",
    "  --check                   report what disagrees with the list's directory",
    "  --prune                   remove the entries of files that are not there",
    "  --fix-case                write entries' names in their files' case",
    "  --add-new                 add an entry for each file no entry names",
    "    --place WORD            where: / /3 /S /S3 /-1 (as an add; /: the end)",
    "    --default-description TEXT  for a file without a FILE_ID.DIZ",
    "    --add-dirs              subdirectories too",
    "  --sort                    sort each group's entries by name",
    "    --sort-by name|ext|date|size, --reverse",
    "  --dupes                   names listed more than once, in all the lists",
    "    --by-content            files of equal size and CRC-32 under other names",
    "  --areas FILE              the lists from FILE: LIST [DIRECTORY] a line",
    "  --dir DIR                 the directory of a single list",
    "  --ignore GLOB             names never unlisted (repeatable)",
    "  --json                    the report as one JSON document",
    "",
    "Exit status:",
    "  0  nothing was changed (upkeep: nor found)",
    "  1  the list file was written (with -n: would be); upkeep: found",
    "  2  the job was not done; the list file is as it was",
    "  203  out of memory; the list file is as it was",
};

// N is deduced from the array's type, so a line added to any table is written with no count to
// keep up to date.
template <std::size_t N>
void WriteLines(TextOut& out, const char* const (&lines)[N]) {
  // Every line, the empty ones too, gets "\r\n". Stream output is used rather than a platform line
  // end, so the screen keeps DOS line ends everywhere.
  for (const char* line : lines) out << line << "\r\n";
}

}  // namespace

// Defined outside the unnamed namespace so that it matches the header's extern declaration.
// kHelpText above holds its address, which is fixed, so the order of the two definitions does not
// matter.
const char kUsageLine[] =
    "USAGE : FBRENEW <files.bbs> <oldname|/[S][<group>]> [<newname>] "
    "[<description>]";

int UsageError(Reporter& reporter, const std::string& what) {
  // The reporter gets both the usage line and the complaint. How they are laid out is left to it.
  reporter.Usage(kUsageLine, what);
  // A usage error ends the run like any job not done: kExitFailed, status 2.
  return kExitFailed;
}

void ShowHelp(TextOut& out, TextIn& in) {
  WriteLines(out, kHelpText);
  out << kPrompt;
  // The flush is needed before the blocking read below; without it the prompt could stay buffered
  // while the program waits.
  out.Flush();
  // Only a person at a terminal can press Enter; a cron job's pipe may stay
  // open for as long as its writer lives.
  std::string answer;
  // The line read is thrown away: only pressing Enter matters.
  if (in.IsTerminal()) in.ReadLine(&answer);
  WriteLines(out, kExamples);
}

// Used where no one can be asked to press Enter. It adds the options and exit statuses that
// ShowHelp leaves out.
void ShowHelpWithoutPause(TextOut& out) {
  WriteLines(out, kHelpText);
  WriteLines(out, kExamples);
  WriteLines(out, kOptionsAndStatuses);
}

}  // namespace fbrenew
