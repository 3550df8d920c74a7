package de.zorvo.zorvovm.jvmtest;

import de.zorvo.zorvovm.MainAccess;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;

/**
 * The command line's help and hints, run as the host runs it up to the controller's start (which
 * none of these lines reaches): each of the host's options, taken from its table, followed by the
 * help shows that option's own help and nothing else, exits 0 and leaves its data directory
 * unmade; an unknown option is refused with the options nearest to it, or none where none is near.
 */
public final class CommandLineTest {
    private CommandLineTest() {}

    /** The help's last line under an option's own help. */
    private static final String POINTER = "run.sh --help lists every option, the exit statuses and the window's keys.";

    private static Path work;
    private static int directories;

    public static void main(String[] args) throws Exception {
        work = TestFiles.freshDataDirectory();
        optionHelp();
        helpAgrees();
        hints();
        Check.finish();
    }

    /** A data directory of a case's own, not made: a case that made it touched it. */
    private static String untouched() {
        return work.resolve("data" + ++directories).toString();
    }

    static void optionHelp() throws InterruptedException {
        MainAccess.Outcome whole = MainAccess.unstarted("--data", untouched(), "--help");
        Check.that(whole.status == 0 && whole.out.startsWith("Usage:") && whole.out.contains("Exit status"),
                "--help prints the whole help");
        List<MainAccess.OptionInfo> options = MainAccess.options();
        Check.that(options.size() > 20, "the host's options are listed: " + options.size());
        for (MainAccess.OptionInfo option : options) {
            for (String help : new String[] {"--help", "-h"}) {
                String data = untouched();
                String line = option.name + " " + help;
                MainAccess.Outcome shown = MainAccess.unstarted("--data", data, option.name, help);
                List<String> lines = shown.out.lines().collect(java.util.stream.Collectors.toList());
                // -h is --help's other name: its help is --help's.
                String name = option.name.equals("-h") ? "--help" : option.name;
                boolean own = lines.size() >= 2 && lines.get(0).matches("  " + java.util.regex.Pattern.quote(name)
                        + "[ ,].*") && lines.get(lines.size() - 1).equals(POINTER)
                        && lines.subList(1, lines.size() - 1).stream().allMatch(l -> l.startsWith(" ".repeat(20)));
                Check.that(shown.status == 0 && shown.err.isEmpty(), line + ": status 0, nothing on standard error"
                        + " (status " + shown.status + ", " + shown.err.strip() + ")");
                boolean alone = own && shown.out.length() < whole.out.length() / 4;
                Check.that(alone, line + ": that option's help alone" + (alone ? "" : ", not:\n" + shown.out.indent(4)));
                Check.that(!Files.exists(Path.of(data)), line + ": no data directory made");
            }
        }
        // The help after an option's argument, or with options that do not go together, is the whole help.
        for (String[] line : new String[][] {
            {"--set", "Language=English", "--help"},
            {"--speed", "0", "--help"},
            {"--partial", "--get", "Language", "--help"},
            {"--help", "--ascii"},
        }) {
            String data = untouched();
            String[] args = new String[line.length + 2];
            args[0] = "--data";
            args[1] = data;
            System.arraycopy(line, 0, args, 2, line.length);
            MainAccess.Outcome shown = MainAccess.unstarted(args);
            Check.that(shown.status == 0 && shown.err.isEmpty() && shown.out.startsWith("Usage:")
                    && shown.out.contains("Exit status") && !Files.exists(Path.of(data)),
                    String.join(" ", line) + ": the whole help, status 0 (status " + shown.status + ")");
        }
    }

    /**
     * The help is a text of its own (usage.txt): what it says of the options' table and of the
     * figures the code holds is what they are. Which options go beside the value commands and which
     * are refused there is listed in the table's order.
     */
    static void helpAgrees() throws InterruptedException {
        String help = MainAccess.unstarted("--data", untouched(), "--help").out;
        java.util.regex.Matcher lists = java.util.regex.Pattern.compile("\nThe value options take these options beside"
                + " them:\n((?:  .*\n)+)those of a host that runs on[^\n]*\n((?:  .*\n)+)").matcher(help);
        List<String> beside = new ArrayList<>();
        List<String> refused = new ArrayList<>();
        for (MainAccess.OptionInfo option : MainAccess.options()) {
            if (!option.command) {
                (option.runsOn ? refused : beside).add(option.name);
            }
        }
        boolean found = lists.find();
        Check.that(found && List.of(lists.group(1).trim().split("\\s+")).equals(beside)
                && List.of(lists.group(2).trim().split("\\s+")).equals(refused),
                "--help lists the options beside the value commands and those refused there as the table has them: "
                + beside + "; " + refused + (found ? "" : " (not found)"));
        String words = String.join(" ", help.split("\\s+"));
        for (String figure : MainAccess.helpFigures()) {
            Check.that(words.contains(figure), "--help says \"" + figure + "\"");
        }
    }

    static void hints() throws InterruptedException {
        // (the command line, its one error line): status 2 and the pointer to the help after it.
        String[][] cases = {
            {"--sett Language=English", "unknown option --sett; did you mean --set?"},
            {"--hedless", "unknown option --hedless; did you mean --headless?"},
            // A value after "=" is no part of the option's name; an option's own "=" is its.
            {"--gte=Language", "unknown option --gte; did you mean --get?"},
            {"--get=", "--get: no value's name or id given (--list PATTERN lists the names)"},
            // A part of a name; letters swapped; dashes or case mistyped.
            {"--head", "unknown option --head; did you mean --headless?"},
            {"--stor 5", "unknown option --stor; did you mean --storage-limit?"},
            {"--conf x.bin", "unknown option --conf; did you mean --config, --config-blob?"},
            {"--hepl", "unknown option --hepl; did you mean --help?"},
            {"--improt x.set", "unknown option --improt; did you mean --import?"},
            {"-headless", "unknown option -headless; did you mean --headless?"},
            {"--SET Language=English", "unknown option --SET; did you mean --set?"},
            {"get Language", "unknown option get; did you mean --get?"},
            // An option the table holds under two names (--help and -h) is named once.
            {"help", "unknown option help; did you mean --help?"},
            {"-help", "unknown option -help; did you mean --help?"},
            {"--HELP", "unknown option --HELP; did you mean --help?"},
            // Far from every option: no hint.
            {"--bogus", "unknown option --bogus"},
            {"--verbose", "unknown option --verbose"},
            {"-x", "unknown option -x"},
            {"--\u00e9", "unknown option --\u00e9"},
            // A line that holds a change says that nothing was.
            {"--set Language=English --hedless",
                "unknown option --hedless; did you mean --headless? Nothing was changed."},
            {"--set-raw=Language=1 --sett=Language=English",
                "unknown option --sett; did you mean --set? Nothing was changed."},
        };
        for (String[] c : cases) {
            List<String> args = new ArrayList<>(List.of("--data", untouched()));
            args.addAll(List.of(c[0].split(" ")));
            MainAccess.Outcome refused = MainAccess.unstarted(args.toArray(new String[0]));
            Check.that(refused.status == 2 && refused.out.isEmpty()
                    && refused.err.equals("Error: " + c[1] + "\nSee run.sh --help.\n"),
                    c[0] + ": \"" + c[1] + "\", status 2 (status " + refused.status + ", " + refused.err.strip() + ")");
        }
    }
}
