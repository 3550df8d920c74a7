package de.zorvo.zorvovm;

import de.zorvo.zorvovm.platform.DataDirectoryLock;
import de.zorvo.zorvovm.platform.StartStateAccess;

import java.io.ByteArrayOutputStream;
import java.io.PrintStream;
import java.nio.charset.Charset;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;

/** The host's command line for the JVM tests: its options as the host takes them, and a run of one. */
public final class MainAccess {
    private MainAccess() {}

    /** One of the host's options, as its parser takes it. */
    public static final class OptionInfo {
        public final String name;
        /** It takes an argument (optionally: {@link #optionalArgument}). */
        public final boolean takesArgument;
        public final boolean optionalArgument;
        /** It acts only on a host that runs on: refused beside the value commands. */
        public final boolean runsOn;
        /** It is a value command (--get, --set, ...), or --help: neither goes beside the value commands. */
        public final boolean command;

        OptionInfo(String name, CommandLine.Option option) {
            this.name = name;
            takesArgument = option.argument != null;
            optionalArgument = option.optionalArgument;
            runsOn = option.runsOn;
            command = option.command != null || option == CommandLine.OPTIONS.get("--help");
        }
    }

    /** A path as the user wrote it, as the host takes it. */
    public static java.nio.file.Path userPath(String text) {
        return UserFiles.userPath(text);
    }

    /** Every option the host takes, in the order --help lists them. */
    public static List<OptionInfo> options() {
        List<OptionInfo> all = new ArrayList<>();
        for (Map.Entry<String, CommandLine.Option> entry : CommandLine.OPTIONS.entrySet()) {
            all.add(new OptionInfo(entry.getKey(), entry.getValue()));
        }
        return all;
    }

    /**
     * Phrases of the help (its text, usage.txt, is the source's, which run.sh prints too) with the
     * figures that the host's code holds, as the help must say them.
     */
    public static List<String> helpFigures() {
        return List.of("(1 to " + CommandLine.MAX_SPEED + ";", "1 to " + CommandLine.MAX_STORAGE_LIMIT + ", default "
                + FileWatch.DEFAULT_SECONDS + ")", "(default " + de.zorvo.zorvovm.platform.HostSettings.DEFAULT_ARTICLE_NUMBER
                + "); the known ones:", "ends the host with status " + ExitStatus.RESTART + ", and run.sh starts it again",
                "; " + ExitStatus.DISPLAY + " the window lost its display", ExitStatus.RESTART + " the controller asked for a"
                + " reset");
    }

    /** What a command line printed, and its status. */
    public static final class Outcome {
        public final int status;
        public final String out;
        public final String err;

        Outcome(int status, String out, String err) {
            this.status = status;
            this.out = out;
            this.err = err;
        }
    }

    /**
     * Runs a command line as the host does, its output caught; once it would start the controller,
     * its value commands run on {@code controller} (started by the test) instead. The data
     * directory it took is let go.
     */
    public static Outcome run(Controller controller, String... args) throws InterruptedException {
        return outcome(caught(args, checked -> Main.runCommands(controller, System.out, System.err, args),
                StandardCharsets.UTF_8, StandardCharsets.UTF_8));
    }

    /** The status of a command line that got as far as the controller's start (not made). */
    public static final int STARTS = MainCases.STARTS;

    /**
     * Runs a command line as the host does up to the controller's start, which it does not make
     * (status {@link #STARTS}), its output caught; the data directory it took is let go.
     */
    public static Outcome unstarted(String... args) throws InterruptedException {
        return outcome(caught(args, checked -> STARTS, StandardCharsets.UTF_8, StandardCharsets.UTF_8));
    }

    private static Outcome outcome(Printed printed) {
        return new Outcome(printed.status, new String(printed.out, StandardCharsets.UTF_8),
                new String(printed.err, StandardCharsets.UTF_8));
    }

    /** A run's status and the bytes it printed on standard output and error. */
    static final class Printed {
        final int status;
        final byte[] out;
        final byte[] err;

        Printed(int status, byte[] out, byte[] err) {
            this.status = status;
            this.out = out;
            this.err = err;
        }
    }

    /**
     * {@link Main#run} of the command line with {@code starter}, its standard output and error
     * caught in the encodings given (an exception as the JVM tells one that ends the host, status
     * 1); the data directory it took is let go.
     */
    static Printed caught(String[] args, Main.Starter starter, Charset outCharset, Charset errCharset)
            throws InterruptedException {
        PrintStream out = System.out;
        PrintStream err = System.err;
        ByteArrayOutputStream printed = new ByteArrayOutputStream();
        ByteArrayOutputStream told = new ByteArrayOutputStream();
        System.setOut(new PrintStream(printed, true, outCharset));
        System.setErr(new PrintStream(told, true, errCharset));
        int status;
        try {
            StartStateAccess.startAnew();
            status = Main.run(args, new String[args.length], starter);
        } catch (RuntimeException | Error e) {
            // As the JVM ends a host whose main method throws.
            System.err.print("Exception in thread \"main\" ");
            e.printStackTrace();
            status = 1;
        } finally {
            System.out.flush();
            System.err.flush();
            System.setOut(out);
            System.setErr(err);
            DataDirectoryLock.release();
        }
        return new Printed(status, printed.toByteArray(), told.toByteArray());
    }
}
