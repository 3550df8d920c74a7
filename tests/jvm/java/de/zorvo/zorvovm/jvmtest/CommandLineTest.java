package de.zorvo.zorvovm.jvmtest;

import de.zorvo.zorvovm.MainAccess;

import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;

/**
 * The command line's hints, run as the host runs it up to the controller's start (which none of
 * these lines reaches): an unknown option is refused with the options nearest to it, or none where
 * none is near.
 */
public final class CommandLineTest {
    private CommandLineTest() {}

    private static Path work;
    private static int directories;

    public static void main(String[] args) throws Exception {
        work = TestFiles.freshDataDirectory();
        hints();
        Check.finish();
    }

    /** A data directory of a case's own, not made: a case that made it touched it. */
    private static String untouched() {
        return work.resolve("data" + ++directories).toString();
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
