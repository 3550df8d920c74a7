package de.zorvo.zorvovm.jvmtest;

import de.zorvo.zorvovm.Controller;
import de.zorvo.zorvovm.MainAccess;
import de.zorvo.zorvovm.ValueNames;
import de.zorvo.zorvovm.platform.HostSettings;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Locale;
import java.util.Map;

/**
 * Every refused command line that would change settings ends its one error line with "Nothing was
 * changed.", whatever refused it, and says so once; a line that changes nothing does not say it.
 * The cases are made from the host's own list of options: each option given a value it does not
 * take, left without its argument, given a bad argument, or (an option of a host that runs on)
 * given beside a --set; an option this table has no bad argument for fails the test. Files,
 * values and the data directory refuse in cases of their own. All run in this JVM, the value
 * commands on one started controller.
 */
public final class RefusalRuleTest {
    private RefusalRuleTest() {}

    private static final String RULE = "Nothing was changed.";

    /** The change each generated case is given beside its option. */
    private static final String[] CHANGE = {"--set", "Language=English"};

    /**
     * A bad argument of each option that takes one (and, for an option of a host that runs on, a
     * good one, which is refused beside a change all the same). An option missing here fails.
     */
    private static Map<String, String[]> arguments(Path files) {
        String blob = "customization-id=" + files.resolve("blob3");
        return Map.ofEntries(
                Map.entry("--data", new String[] {"", null}),
                Map.entry("--article", new String[] {"abc", null}),
                Map.entry("--uart-port", new String[] {"0", "4000"}),
                Map.entry("--uart", new String[] {"9=4000", "0=4000"}),
                Map.entry("--rpc", new String[] {"0", "4"}),
                Map.entry("--rpc-allow", new String[] {"everything", "values"}),
                Map.entry("--png", new String[] {"/nowhere/x.png", "x.png"}),
                Map.entry("--speed", new String[] {"fast", "2"}),
                Map.entry("--storage-limit", new String[] {"0", null}),
                Map.entry("--input", new String[] {"S1=abc", null}),
                Map.entry("--operator-codes", new String[] {"1,2", null}),
                Map.entry("--config", new String[] {"nofile", null}),
                Map.entry("--config-blob", new String[] {blob, null}),
                Map.entry("--list", new String[] {"Zzzz", null}),
                Map.entry("--get", new String[] {"Nope", null}),
                Map.entry("--set", new String[] {"Languag=English", null}),
                Map.entry("--set-raw", new String[] {"Language=abc", null}),
                Map.entry("--export", new String[] {"/nowhere/x.set", null}),
                Map.entry("--import", new String[] {"nofile", null}));
    }

    private static Controller controller;
    private static Path work;
    private static int directories;

    public static void main(String[] args) throws Exception {
        System.load(Check.library());
        work = TestFiles.freshDataDirectory();
        controller = new Controller(HostSettings.defaults().withDataDirectory(work.resolve("controller")));
        Check.equal(0, controller.nativeRun(), "the controller starts");
        // The control steps' first pass fills the groups' settings: a case compares them after it.
        ValueNames names = ValueNames.load();
        int seconds = names.byName("Betriebssekunden").id;
        Check.that(Check.eventually(30_000, () -> {
            byte[] before = controller.exportSettings();
            int counted = controller.getValues(new int[] {seconds})[0];
            Check.eventually(3000, () -> controller.getValues(new int[] {seconds})[0] >= counted + 2);
            return Arrays.equals(before, controller.exportSettings());
        }), "the controller's first pass ran");
        Files.write(work.resolve("blob3"), new byte[] {1, 2, 3});
        Files.write(work.resolve("badcfg.bin"), new byte[] {'x', 'x'});
        Files.write(work.resolve("junk.set"), new byte[600]);
        Path keeps = fresh();
        Files.writeString(keeps.resolve("article"), "1\n");

        Map<String, String[]> table = arguments(work);
        List<String[]> lines = new ArrayList<>();
        for (MainAccess.OptionInfo option : MainAccess.options()) {
            if (!option.takesArgument) {
                lines.add(line(option.name + "=x"));
                continue;
            }
            String[] arguments = table.get(option.name);
            Check.that(arguments != null, option.name + ": the table gives a bad argument of it");
            if (arguments == null) {
                continue;
            }
            lines.add(line(option.name, arguments[0]));
            if (!option.optionalArgument) {
                lines.add(line(option.name));
            }
            if (option.runsOn) {
                lines.add(arguments[1] != null ? line(option.name, arguments[1]) : line(option.name));
            }
        }
        // Refused by a file, the data directory, a value, or another command, with each change.
        lines.add(line("--config", work.resolve("badcfg.bin").toString()));
        lines.add(line("--bogus"));
        lines.add(new String[] {"--data", keeps.toString(), "--article", "5", "--set", "Language=English"});
        // A folder that is not there, with ".." after it: the path cannot be reached as written.
        Path unreachable = work.resolve("nowhere").resolve("..").resolve("past");
        lines.add(new String[] {"--data", unreachable.toString(), "--set", "Language=English"});
        lines.add(new String[] {"--set", "Language"});
        lines.add(new String[] {"--set", "Language=Klingon"});
        lines.add(new String[] {"--set", "Language=English", "--set", "Language=Klingon"});
        lines.add(new String[] {"--set", "Schema=77"});
        lines.add(new String[] {"--set-raw", "Language=1", "--get", "Nope"});
        lines.add(new String[] {"--import", work.resolve("junk.set").toString()});
        lines.add(new String[] {"--import", "nofile", "--bogus"});
        lines.add(new String[] {"--get", "Language", "--import", work.resolve("junk.set").toString()});
        for (String[] line : lines) {
            refused(line, true);
        }
        // A refusal before the start leaves nothing it made: not the lock file of a directory it
        // took, nor a folder for a path it refused.
        try (java.util.stream.Stream<Path> left = Files.list(keeps)) {
            List<String> kept = left.map(p -> p.getFileName().toString()).sorted().toList();
            Check.that(kept.equals(List.of("article")), "--article 5 on a directory that keeps another leaves only its"
                    + " article: " + kept);
        }
        Check.that(!Files.exists(work.resolve("nowhere")) && !Files.exists(work.resolve("past")),
                "--data nowhere/../past makes neither nowhere nor past");
        // A line that changes nothing does not say it.
        for (String[] line : List.of(new String[] {"--bogus"}, new String[] {"--get", "Nope"},
                new String[] {"--get", "Language", "--config", "nofile"}, new String[] {"--list", "Zzzz"})) {
            refused(line, false);
        }
        inputsTakenBack();
        Check.finish();
    }

    /** A command line of the change and the option's words, on a data directory of its own. */
    private static String[] line(String... option) throws Exception {
        List<String> words = new ArrayList<>(List.of("--data", fresh().toString()));
        words.addAll(List.of(CHANGE));
        words.addAll(List.of(option));
        return words.toArray(new String[0]);
    }

    private static Path fresh() throws Exception {
        return Files.createDirectories(work.resolve("d" + directories++));
    }

    /** The line is refused in one error line; it ends with the rule's words, once, when it changes. */
    private static void refused(String[] line, boolean changes) throws Exception {
        String[] args = line;
        if (!Arrays.asList(line).contains("--data")) {
            List<String> words = new ArrayList<>(List.of("--data", fresh().toString()));
            words.addAll(List.of(line));
            args = words.toArray(new String[0]);
        }
        byte[] before = controller.exportSettings();
        MainAccess.Outcome outcome = MainAccess.run(controller, args);
        String what = "run.sh " + String.join(" ", line);
        System.out.println("$ " + what + "   -> " + outcome.status);
        System.out.print(outcome.out.indent(4));
        System.out.print(outcome.err.indent(4));
        List<String> errors = outcome.err.lines().filter(l -> l.startsWith("Error:")).toList();
        Check.that(outcome.status > 0 && outcome.status <= 5 && errors.size() == 1, what + ": refused in one line");
        String said = (outcome.out + outcome.err).toLowerCase(Locale.ROOT);
        int times = count(said, "nothing was changed") + count(said, "nothing was loaded");
        if (changes) {
            Check.that(!errors.isEmpty() && errors.get(0).endsWith(" " + RULE) && times == 1,
                    what + ": its refusal ends with \"" + RULE + "\", said once");
        } else {
            Check.that(times == 0, what + ": changes nothing and does not say so");
        }
        Check.that(Arrays.equals(before, controller.exportSettings()), what + ": the settings are as they were");
    }

    private static int count(String text, String words) {
        int times = 0;
        for (int at = text.indexOf(words); at >= 0; at = text.indexOf(words, at + 1)) {
            times++;
        }
        return times;
    }

    /** Inputs set beside a refused change are put back and not told: the line changed nothing. */
    private static void inputsTakenBack() throws Exception {
        Path data = fresh();
        List<String> command = Check.hostCommand("--data", data.toString(), "--input", "S1=45C", "--set",
                "Language=Klingon");
        Process child = new ProcessBuilder(command).redirectErrorStream(true).start();
        String output = new String(child.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        int status = child.waitFor();
        System.out.print(output.indent(4));
        Path inputs = data.resolve("inputs");
        boolean kept = Files.exists(inputs) && Files.readAllLines(inputs).stream().anyMatch(l -> !l.startsWith("#"));
        Check.that(status == 3 && output.strip().endsWith(RULE) && !kept && !output.contains("S1 = "),
                "--input S1=45C beside a refused --set: \"" + RULE + "\", no input is kept nor told as set (status "
                + status + ")");
    }
}
