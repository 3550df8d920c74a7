package de.zorvo.zorvovm;

import de.zorvo.zorvovm.platform.DataDirectoryLock;
import de.zorvo.zorvovm.platform.DataFile;
import de.zorvo.zorvovm.platform.FileReason;
import de.zorvo.zorvovm.platform.HostSettings;
import de.zorvo.zorvovm.platform.OwnFiles;
import de.zorvo.zorvovm.platform.PathWords;
import de.zorvo.zorvovm.platform.QuietTimer;
import de.zorvo.zorvovm.platform.Stage2;
import de.zorvo.zorvovm.platform.Storage;
import de.zorvo.zorvovm.platform.Uart;

import java.io.IOException;
import java.io.PrintStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicBoolean;

/** Runs the controller in this host until the window is closed or the process is stopped (Ctrl-C). */
public final class Main {
    /** System property with the path of the controller library; set by the launcher. */
    public static final String LIBRARY_PROPERTY = "zorvovm.library";
    /** The highest first TCP port of the serial ports: port 1 listens on the next one. */
    private static final int MAX_UART_PORT = 65534;
    /** The highest TCP port. */
    private static final int MAX_TCP_PORT = 65535;

    /** Cleared when the commands failed: their error stays the last line. */
    private static volatile boolean reportStop = true;
    /** The exit status the host ends with, unless the save at the stop fails. */
    private static volatile int exitStatus = ExitStatus.OK;
    /** The headless console, once it runs: the stop ends its printing. */
    private static volatile HeadlessConsole console;

    /** The kernel threads the controller starts with, and one: their Java threads start beforehand. */
    private static final int KERNEL_THREADS = 8;

    /** Counted down when the value commands ended (or none ran). */
    private static final CountDownLatch commandsEnded = new CountDownLatch(1);

    /** Told when a further Ctrl-C or SIGTERM ends the host while the stop saves. */
    private static final String STOP_CUT_SHORT = "Error: stopped again while the settings were being saved: the save is cut"
            + " short, and what changed in this run may be lost (the next start takes the settings last saved whole).";

    private Main() {}

    /** The command line, parsed. */
    static final class Options {
        boolean headless;
        boolean ascii;
        boolean partial;
        boolean help;
        HostSettings settings = HostSettings.defaults();
        /** --article was given (else the data directory's kept article, or the default). */
        boolean articleGiven;
        /** Value and settings commands: run once the controller started, then the host ends. */
        final List<ValueCommand> commands = new ArrayList<>();
        /** Where the display goes as a PNG image when the host ends, or null. */
        Path png;
        /** The operator codes handed to the controller, or null for its built-in defaults. */
        byte[] operatorCodes;
        /** The headless console prints the display's frames (--no-frames: it does not). */
        boolean frames = true;
        /** Configuration blobs from the user's files, by blob id. */
        final Map<Integer, ConfigurationFiles.Blob> configuration = new LinkedHashMap<>();
        /** How many times faster than the PC's the controller's time runs; 0 holds it. */
        int speed = 1;
        /** Inputs set at the start, NAME=VALUE each. */
        final List<String> inputs = new ArrayList<>();
        /** The serial port of the remote procedure server, or -1 when it stays closed. */
        int rpcPort = -1;
        /** What a peer of the remote procedure server may change (RemoteAccess). */
        int rpcAllowed = RemoteAccess.DEFAULT;
    }

    /** The longest --storage-limit: ten minutes. */
    private static final int MAX_STORAGE_LIMIT = 600;

    /** The highest --speed: beyond it no machine keeps up (see the README). */
    static final int MAX_SPEED = 100_000;

    /** The configuration blob of the operator codes. */
    static final int OPERATOR_CODES_BLOB = 0x3B6C9D21;

    /**
     * Seven operator codes (level 1; level 2 three; level 3 two; level 4), each 1 to 9999 and
     * each once, as the controller's blob: signed 16-bit little-endian codes in that order.
     */
    static byte[] operatorCodes(String text) {
        String[] parts = text.split(",", -1);
        if (parts.length != 7) {
            throw new UserError(ExitStatus.USAGE, "needs seven codes separated by commas");
        }
        byte[] blob = new byte[14];
        java.util.Set<Integer> seen = new java.util.HashSet<>();
        for (int i = 0; i < 7; i++) {
            int code = number(parts[i].trim(), 1, 9999);
            if (!seen.add(code)) {
                throw new UserError(ExitStatus.USAGE, "code " + code + " is given twice");
            }
            blob[2 * i] = (byte) code;
            blob[2 * i + 1] = (byte) (code >> 8);
        }
        return blob;
    }

    /** Keeps a configuration blob for the controller; each blob once. */
    private static void configure(Options options, ConfigurationFiles.Blob blob) {
        if (options.configuration.putIfAbsent(blob.id, blob) != null) {
            throw new UserError(ExitStatus.USAGE, "that configuration is given twice");
        }
    }

    /** What an option does with its argument (null for an option without one). */
    interface OptionAction {
        void apply(Options options, String argument);
    }

    static final class Option {
        final String argument;
        /** What the argument is, in words, for the option given without it. */
        final String needs;
        final boolean optionalArgument;
        final OptionAction action;
        /**
         * What it sets acts only on a host that runs on, with its window or console: the value
         * options end before it would.
         */
        boolean runsOn;

        Option(String argument, String needs, boolean optionalArgument, OptionAction action) {
            this.argument = argument;
            this.needs = needs;
            this.optionalArgument = optionalArgument;
            this.action = action;
        }

        Option(OptionAction action) {
            this(null, null, false, action);
        }

        Option runsOn() {
            runsOn = true;
            return this;
        }
    }

    /** The options whose argument names a file (or a directory). */
    private static final java.util.Set<String> FILE_OPTIONS = java.util.Set.of("--data", "--png", "--config",
            "--config-blob", ValueCommand.Kind.EXPORT.option, ValueCommand.Kind.IMPORT.option);

    /** The options by name: one entry each, in the order --help lists them. */
    static final Map<String, Option> OPTIONS = new LinkedHashMap<>();

    static {
        OPTIONS.put("--headless", new Option((o, a) -> o.headless = true));
        OPTIONS.put("--ascii", new Option((o, a) -> o.ascii = true));
        OPTIONS.put("--no-frames", new Option((o, a) -> o.frames = false));
        OPTIONS.put("--data", new Option("DIR", "a directory", false,
                (o, a) -> o.settings = o.settings.withDataDirectory(dataPath(a))));
        OPTIONS.put("--article", new Option("NUMBER", "an article number", false,
                (o, a) -> {
                    o.settings = o.settings.withArticleNumber(number(a, 1, Integer.MAX_VALUE));
                    o.articleGiven = true;
                }));
        OPTIONS.put("--uart-port", new Option("PORT", "a TCP port number", false,
                (o, a) -> o.settings = o.settings.withUartPortBase(number(a, 1, MAX_UART_PORT))).runsOn());
        OPTIONS.put("--uart", new Option("N=PORT", "a serial port and its TCP port, as in --uart 0=4000", false,
                (o, a) -> o.settings = uartTcpPort(o.settings, a)).runsOn());
        OPTIONS.put("--rpc", new Option("N", null, true, (o, a) -> o.rpcPort = RemoteAccess.port(a)).runsOn());
        OPTIONS.put("--rpc-allow", new Option("LIST", "a list of method groups, as in --rpc-allow values,reset", false,
                (o, a) -> o.rpcAllowed = RemoteAccess.parse(a)).runsOn());
        OPTIONS.put("--png", new Option("FILE", "a file name", false, (o, a) -> o.png = UserFiles.userPath(a)).runsOn());
        OPTIONS.put("--speed", new Option("N", "a number", false, (o, a) -> o.speed = number(a, 0, MAX_SPEED))
                .runsOn());
        OPTIONS.put("--input", new Option("NAME=VALUE", "an input and its value, as in --input S1=45C", false,
                (o, a) -> o.inputs.add(inputArgument(a))));
        OPTIONS.put("--operator-codes", new Option("CODES", "seven operator codes separated by commas", false,
                (o, a) -> o.operatorCodes = operatorCodes(a)));
        OPTIONS.put("--config", new Option("FILE", "a configuration file (a chain of records)", false,
                (o, a) -> configure(o, ConfigurationFiles.recordChain(UserFiles.userPath(a)))));
        OPTIONS.put("--config-blob", new Option("NAME=FILE", "a blob's name and its file, as in --config-blob customization-id=id.bin", false,
                (o, a) -> configure(o, ConfigurationFiles.namedBlob(a))));
        for (ValueCommand.Kind kind : ValueCommand.Kind.values()) {
            boolean optional = kind == ValueCommand.Kind.LIST;
            OPTIONS.put(kind.option, new Option(kind.argument, kind.needs, optional,
                    (o, a) -> o.commands.add(new ValueCommand(kind, a == null ? "" : a))));
        }
        OPTIONS.put("--storage-limit", new Option("SECONDS", "a number of seconds", false,
                (o, a) -> SaveMonitor.setQuietSeconds(number(a, 1, MAX_STORAGE_LIMIT))));
        OPTIONS.put("--partial", new Option((o, a) -> o.partial = true));
        OPTIONS.put("--help", new Option((o, a) -> o.help = true));
        OPTIONS.put("-h", OPTIONS.get("--help"));
    }

    /** {@link #run}'s status for a host that runs on until its console's input ends, a reset or a signal. */
    static final int RUNS_ON = -1;

    /** The one place the host ends by itself: the stop hook saves what changed. */
    public static void main(String[] args) throws InterruptedException {
        // A reader that lags holds the host's output, not the host.
        try {
            HostOutput.install();
        } catch (UserError e) {
            Refusal.report(System.err, e, Refusal.holdsChange(args));
            System.exit(e.status);
        }
        int status = run(args, UserFiles.notUtf8(args), Main::start);
        // The kernel's threads are daemons: this thread keeps the host alive. The stop runs on its
        // threads started beforehand, then the host ends (HostStop.exit, the one System.exit).
        HostStop.exit(status != RUNS_ON ? status : HostStop.awaitEnd());
    }

    /** Starts the controller on a checked command line: the exit status of a host that ended, or RUNS_ON. */
    interface Starter {
        int start(Checked checked) throws InterruptedException;
    }

    /** A command line checked, with its data directory taken: all that starts the controller. */
    static final class Checked {
        final Options options;
        final HostSettings settings;
        /** The value names when value commands run, else null. */
        final ValueNames names;

        Checked(Options options, HostSettings settings, ValueNames names) {
            this.options = options;
            this.settings = settings;
            this.names = names;
        }
    }

    /**
     * The host's run: the command line and the data directory checked, then the controller started
     * by {@code starter}; the exit status (or RUNS_ON). What is refused before the start is told as
     * one Error: line on standard error.
     */
    static int run(String[] args, String[] notUtf8, Starter starter) throws InterruptedException {
        int status;
        try {
            Checked checked = check(args, notUtf8);
            status = checked == null ? ExitStatus.OK : starter.start(checked);
        } catch (UserError e) {
            Refusal.report(System.err, e, Refusal.holdsChange(args));
            status = e.status;
            if (StartGate.refusalTold()) {
                tellUnrunInput();
            }
        } catch (OutOfMemoryError e) {
            if (!StartGate.refused(e)) {
                throw e;
            }
            // A thread the system refused: one line, and the stop saves what changed.
            StartGate.tellRefusal(null, null);
            status = ExitStatus.FAILED;
            tellUnrunInput();
        } finally {
            commandsEnded.countDown();
        }
        if (status != RUNS_ON) {
            exitStatus = status;
        }
        // The ASCII streams pass a line at a time: a last one without its end goes out now.
        System.out.flush();
        System.err.flush();
        return status;
    }

    /** The console was to read standard input (set once the command line is checked). */
    private static volatile boolean consoleInput;

    /**
     * A refused thread ended the host before its console ran: the lines waiting on its input were
     * not run, and are said so in one line.
     */
    private static void tellUnrunInput() {
        if (consoleInput && console == null) {
            HeadlessConsole.Waiting waiting = HeadlessConsole.waiting(System.in);
            String unread = HeadlessConsole.unrunLines(waiting.lines, waiting.more);
            if (unread != null) {
                System.out.println(unread);
            }
        }
    }

    /**
     * Runs value and settings commands given as on the command line on a started controller;
     * the exit status. Errors go to {@code err} as the host prints them.
     */
    public static int runCommands(Controller controller, PrintStream out, PrintStream err, String... args)
            throws InterruptedException {
        try {
            Options options = parse(args);
            ValueNames names = ValueNames.load();
            ValueCommands.check(names, options.commands);
            return new ValueCommands(controller, names, out, err, options.partial).run(options.commands);
        } catch (UserError e) {
            Refusal.report(err, e, Refusal.holdsChange(args));
            return e.status;
        }
    }

    /**
     * Checks the command line and the data directory, and takes the directory; null when nothing is
     * to start (--help).
     */
    private static Checked check(String[] args, String[] notUtf8) {
        GivenText.commandLine(args, notUtf8);
        // Before the command line is parsed: its refusals are printed so too. (An option's
        // argument is never an option, so --ascii there is the option.)
        if (java.util.Arrays.asList(args).contains("--ascii") || !AsciiSpelling.outputTakesUnicode()) {
            // One rule for all the host prints, the value commands' lines and errors too.
            System.setOut(GivenText.asciiStream(System.out));
            System.setErr(GivenText.asciiStream(System.err));
        }
        Options options = parse(args, notUtf8);
        if (options.help) {
            usage(System.out);
            return null;
        }
        HostSettings settings = options.settings;
        consoleInput = options.headless && options.commands.isEmpty();
        ValueNames names = null;
        if (!options.commands.isEmpty()) {
            names = ValueNames.load();
            ValueCommands.check(names, options.commands);
        }
        Path data = settings.getDataDirectory();
        checkTargets(options);
        String dead = leadsNowhere(data, "make that folder");
        if (dead != null) {
            throw new UserError(ExitStatus.FILE, "--data " + data + ": it is " + dead + " or give another with --data");
        }
        if (Files.exists(data) && !Files.isDirectory(data)) {
            throw new UserError(ExitStatus.FILE, "--data " + data + ": it is " + PathWords.describe(data)
                    + ", not a folder");
        }
        try {
            Files.createDirectories(data);
        } catch (IOException e) {
            if (!Files.isDirectory(data)) {
                throw new UserError(ExitStatus.FILE, "--data " + data + ": cannot use the directory: "
                        + FileReason.of(e));
            }
        }
        checkFolders(data, settings);
        String locked = DataDirectoryLock.acquire(data, settings.getStorageDirectory());
        if (locked != null) {
            throw new UserError(ExitStatus.FAILED, locked);
        }
        checkReadOnly(data, settings, options.commands);
        settings = keptArticle(data, settings, options.articleGiven);
        if (names == null) {
            System.out.println("Data directory: " + data);
            System.out.println("  storage areas: " + settings.getStorageDirectory());
            System.out.println("  memory card:   " + settings.getCardDirectory());
            System.out.println("Article number: " + settings.getArticleNumber());
            for (ConfigurationFiles.Blob blob : options.configuration.values()) {
                System.out.println("Configuration: " + blob.summary);
            }
        }
        String readOnly = DataDirectoryLock.readOnlyReason();
        if (readOnly != null) {
            System.out.println("Storage: the data directory " + data + " is read-only for this run: " + readOnly
                    + "; the settings, the inputs and the clock are read, and nothing set in this run is kept.");
        }
        return new Checked(options, settings, names);
    }

    /** Starts the controller: returns when value commands ran (their exit status), else RUNS_ON. */
    private static int start(Checked checked) throws InterruptedException {
        Options options = checked.options;
        HostSettings settings = checked.settings;
        ValueNames names = checked.names;
        String library = System.getProperty(LIBRARY_PROPERTY);
        try {
            if (library != null) {
                System.load(library);
            } else {
                System.loadLibrary("zorvovm");
            }
        } catch (UnsatisfiedLinkError e) {
            throw new UserError(ExitStatus.FAILED, "cannot load the controller library: " + e.getMessage());
        }

        Controller controller = new Controller(settings);
        controller.setSpeed(options.speed);
        if (options.operatorCodes != null) {
            controller.nativeSetConfiguration(OPERATOR_CODES_BLOB, 0, options.operatorCodes);
        }
        for (ConfigurationFiles.Blob blob : options.configuration.values()) {
            controller.setConfiguration(blob.id, 0, blob.bytes);
        }
        AtomicBoolean running = new AtomicBoolean();
        boolean stopReady = HostStop.install(saver -> {
            // The console runs no line that comes after the stop began; what was left is told at its end.
            HeadlessConsole reading = console;
            if (reading != null) {
                reading.closeInput();
            }
            // The picture is the display at the stop; it is written once what changed is saved, as
            // a pipe or a device it goes to may keep its write waiting for seconds.
            UserError pngFailure = null;
            byte[] picture = null;
            if (options.png != null) {
                try {
                    picture = DisplayImage.png(controller, options.png);
                    String waits = DataFile.readerWait(options.png);
                    if (waits != null) {
                        System.out.println("The display goes to " + options.png + " once the settings are saved: "
                                + waits + ".");
                    }
                } catch (UserError e) {
                    pngFailure = e;
                }
            }
            // A clean stop stores what changed and ends once the storage is quiet.
            boolean saved = true;
            if (running.get()) {
                controller.releaseTicks();
                controller.releaseTime();
                try {
                    // Value commands tell their own save ("Saving the settings..." with a --set).
                    saved = SaveMonitor.saveOnStop(controller, System.out, options.commands.isEmpty(), saver);
                    if (!options.commands.isEmpty()) {
                        // What the commands say of their save comes before what the stop says.
                        awaitCommands(controller);
                    }
                } catch (InterruptedException e) {
                    Thread.currentThread().interrupt();
                }
                StopSignals.endsNow(null, !saved);
            }
            if (picture != null) {
                // Saved by now: a further Ctrl-C or SIGTERM ends a wait on the picture's pipe.
                StopSignals.interruptCaller();
                try {
                    DisplayImage.write(picture, options.png);
                    System.out.println("Display written to " + options.png);
                } catch (UserError e) {
                    pngFailure = e;
                } finally {
                    StopSignals.done();
                }
            }
            HeadlessConsole printing = console;
            if (printing != null) {
                printing.finish();
            } else if (StartGate.refusalTold()) {
                // Stopped before the console started: its waiting lines were not run.
                tellUnrunInput();
            }
            controller.close();
            // The display's loss, then the picture's failure, then the stop's last line: in the order
            // they happened.
            String displayLost = DisplayLoss.stopEnds();
            if (displayLost != null) {
                DisplayLoss.tell(displayLost);
            }
            if (pngFailure != null) {
                // Told where it happened: before the stop's last line.
                System.out.flush();
                System.err.println("Error: --png " + options.png + ": " + pngFailure.getMessage());
                System.err.flush();
            }
            if (reportStop) {
                if (options.commands.isEmpty()) {
                    System.out.println();
                }
                System.out.println("Stopped.");
            }
            if (!saved) {
                // The settings of this run are lost: the stop fails, whatever ended the host.
                System.out.flush();
                Runtime.getRuntime().halt(exitStatus != ExitStatus.OK && exitStatus != ExitStatus.RESTART
                        ? exitStatus : ExitStatus.FAILED);
            }
            if (pngFailure != null && exitStatus == ExitStatus.OK) {
                // The picture asked for is missing: the stop fails (a restart goes on without it).
                System.out.flush();
                Runtime.getRuntime().halt(pngFailure.status);
            }
            if (displayLost != null) {
                // AWT's own hook would wait for good on the lock of the lost display's thread.
                Runtime.getRuntime().halt(exitStatus != ExitStatus.OK ? exitStatus : ExitStatus.DISPLAY);
            }
        });
        if (!stopReady) {
            // Stopped while it started: nothing ran, nothing is to be saved.
            return ExitStatus.FAILED;
        }
        StopSignals.install();
        // A window may take seconds to open on a busy machine: the controller's time begins once it
        // shows, so that it shows the start-up screen too.
        boolean window = names == null && !options.headless && WindowCheck.whyNot() == null;
        if (window) {
            controller.holdTicks();
            // Before AWT loads: a display lost from its first request on stops the host.
            DisplayLoss.prepare();
        }
        // A thread the system refuses later: told in one line, and the stop saves what changed.
        try {
            controller.getThreading().prepareThreads(KERNEL_THREADS);
        } catch (OutOfMemoryError e) {
            if (!StartGate.refused(e)) {
                throw e;
            }
            reportStop = false;
            throw StartGate.refusedAtStart("zvm-kernel");
        }
        controller.getThreading().onRefusedThread(() -> {
            StartGate.tellRefusal(null, "The host saves what changed and ends.");
            exitStatus = ExitStatus.FAILED;
            HostStop.exitSoon(ExitStatus.FAILED);
        });
        if (names == null && (!window || options.png != null)) {
            // The picture's classes are loaded now, before anything is said to run: one that
            // cannot load later (no file descriptor left) would stay broken for the rest of the run.
            DisplayImage.prepare();
        }
        int result = controller.nativeRun();
        if (result != 0) {
            throw new UserError(ExitStatus.FAILED, "the controller did not start (status " + result + ")");
        }
        running.set(true);
        try {
            return runOn(controller, checked);
        } catch (OutOfMemoryError e) {
            if (!StartGate.refused(e)) {
                throw e;
            }
            // Told in one line; the stop saves what changed and ends the host.
            controller.getThreading().threadRefused();
            return RUNS_ON;
        }
    }

    /**
     * The controller runs: the value commands (their exit status), or the console, the window and
     * the serial ports of a host that runs on (RUNS_ON). Once a refused thread was told or the stop
     * began, nothing more starts and nothing says the controller runs.
     */
    private static int runOn(Controller controller, Checked checked) throws InterruptedException {
        Options options = checked.options;
        HostSettings settings = checked.settings;
        ValueNames names = checked.names;
        // From now on a stop has settings to save: a further signal before its save ended (while
        // its picture is drawn too) says so as it ends the host.
        StopSignals.endsNow(STOP_CUT_SHORT, true);
        if (names == null) {
            // The value commands tell it where it fits.
            String readOnlyAreas = new SaveMonitor(controller).readOnlyNote();
            if (readOnlyAreas != null) {
                System.out.println(readOnlyAreas);
            }
        }
        // On a line that changes settings the inputs are one of its changes: told once all passed.
        boolean changes = options.commands.stream().anyMatch(c -> c.kind.changes);
        java.io.ByteArrayOutputStream inputsSaid = new java.io.ByteArrayOutputStream();
        Runnable inputsBack = setInputs(controller, options.inputs, changes
                ? new PrintStream(inputsSaid, true, java.nio.charset.StandardCharsets.UTF_8) : System.out);
        tellUnofferedPreset(controller, names);
        if (names != null) {
            try {
                ValueCommands commands = new ValueCommands(controller, names, System.out, System.err, options.partial);
                commands.takeBackWith(inputsBack, inputsSaid.toString(java.nio.charset.StandardCharsets.UTF_8));
                int status = commands.run(options.commands);
                reportStop = status == ExitStatus.OK;
                return status;
            } finally {
                commandsEnded.countDown();
            }
        }
        if (!StartGate.unlessStopping(() -> {})) {
            return RUNS_ON;
        }
        Uart uart = controller.getComponent(Uart.class);
        // The server's port is set up when it opens; then the ports are told together.
        if (options.rpcPort >= 0) {
            RemoteAccess.open(controller, options.rpcPort, options.rpcAllowed, System.out);
        }
        if (uart != null) {
            for (int port = 0; port < Uart.PORT_LIMIT; port++) {
                boolean present = port < uart.getPortCount() || port == options.rpcPort;
                if (settings.getUartTcpPort(port) < 0 || !present && !settings.getUartTcpPorts().containsKey(port)) {
                    continue;
                }
                String failure = uart.getListenFailure(port);
                if (!StartGate.unlessStopping(() -> {})) {
                    return RUNS_ON;
                }
                if (failure != null) {
                    // The peers the user meant to reach the port could not: the host does not run on.
                    reportStop = false;
                    throw new UserError(ExitStatus.FAILED, "serial port " + port + " cannot be opened: " + failure);
                }
                int tcp = uart.getTcpPort(port);
                int told = port;
                StartGate.unlessStopping(() -> System.out.println("Serial port " + told + ": " + (tcp > 0
                        ? "127.0.0.1:" + tcp : "not listening: the remote procedure server is closed (--rpc)")));
            }
        }
        // The device's reset: what changed is saved by the stop, and run.sh starts the host anew.
        controller.setRestartHandler(() -> {
            System.out.println("The controller asked for a reset: saving what changed; the host ends with status "
                    + ExitStatus.RESTART + ", and run.sh starts it again.");
            Uart peers = controller.getComponent(Uart.class);
            if (peers != null) {
                peers.drain(1000);
            }
            exitStatus = ExitStatus.RESTART;
            HostStop.end(ExitStatus.RESTART);
        });

        boolean headless = options.headless;
        if (!headless) {
            String reason = WindowCheck.whyNot();
            if (reason == null) {
                try {
                    DisplayWindow.open(controller);
                } catch (Throwable e) {
                    Throwable cause = e.getCause() != null ? e.getCause() : e;
                    if (cause instanceof OutOfMemoryError && StartGate.refused((OutOfMemoryError) cause)) {
                        throw (OutOfMemoryError) cause;
                    }
                    reason = WindowCheck.explain(e);
                } finally {
                    controller.releaseTicks();
                }
                if (DisplayLoss.seen()) {
                    // Lost while the window opened: the watch ends the host as for a lost display.
                    return RUNS_ON;
                }
            }
            if (reason != null) {
                System.out.println("No window: " + reason + ". Running in this terminal instead.");
                headless = true;
            }
        }
        if (headless) {
            HeadlessConsole started = new HeadlessConsole(controller, System.out, options.ascii, options.frames);
            // Set before it starts: a stop that begins meanwhile closes its input.
            console = started;
            if (!StartGate.unlessStopping(() -> started.start(HostStop::end))) {
                console = null;
                return RUNS_ON;
            }
        }
        StartGate.unlessStopping(() -> System.out.println("The controller runs; Ctrl-C stops it."));
        return RUNS_ON;
    }

    /**
     * The files the run will write, looked at before anything runs: the picture and the exports
     * (one the data directory keeps for itself is refused, as a folder or a missing folder is).
     * When one is the host's own standard output (/dev/stdout), the host's lines go to standard
     * error, so that the file holds what was written to it alone.
     */
    private static void checkTargets(Options options) {
        List<Path> targets = new ArrayList<>();
        if (options.png != null) {
            try {
                UserFiles.checkWritable(options.png, options.settings);
            } catch (UserError e) {
                throw new UserError(e.status, "--png " + options.png + ": " + e.getMessage());
            }
            targets.add(options.png);
        }
        for (ValueCommand command : options.commands) {
            if (command.kind == ValueCommand.Kind.EXPORT) {
                try {
                    Path file = UserFiles.userPath(command.argument);
                    UserFiles.checkWritable(file, options.settings);
                    targets.add(file);
                } catch (UserError e) {
                    throw e.about(command.written());
                }
            }
        }
        if (targets.stream().anyMatch(DataFile::isStandardOutput)) {
            System.setOut(System.err);
        }
    }

    /**
     * Waits until value commands that run have ended, as long as the storage writes: a command
     * that saves tells its end before the stop tells its own.
     */
    private static void awaitCommands(Controller controller) throws InterruptedException {
        Storage storage = controller.getComponent(Storage.class);
        QuietTimer quiet = SaveMonitor.quietTimer();
        while (!commandsEnded.await(20, TimeUnit.MILLISECONDS)) {
            if (!quiet.moving(storage != null ? storage.getProgress() : 0)) {
                return;
            }
        }
    }

    /** Settings made with another article may hold a preset this one does not offer: said once. */
    private static void tellUnofferedPreset(Controller controller, ValueNames names) {
        try {
            String note = ValueCommands.unofferedPreset(controller, names != null ? names : ValueNames.load());
            if (note != null) {
                System.out.println(note);
            }
        } catch (IllegalStateException e) {
            // Without the list of value names the host says nothing about the values.
        }
    }

    /**
     * NAME=VALUE of --input, checked before anything starts: the name, and the value by the kind
     * the input is read as (a mistyped one is a wrong command line, one outside the input's range
     * refused). Only a temperature's curve waits for the controller.
     */
    private static String inputArgument(String text) {
        int equals = text.indexOf('=');
        if (equals < 0) {
            throw new UserError(ExitStatus.USAGE, "needs NAME=VALUE (S1=45C, Ga1=2.0V, IMP=on)");
        }
        String name = text.substring(0, equals).trim();
        int channel = IoTerms.inputChannel(name, IoTerms.inputChannels());
        if (channel < 0) {
            throw new UserError(ExitStatus.USAGE, (name.isEmpty() ? "no input named before \"=\"" : "no input " + name)
                    + "; the inputs are S1 to S10, Ga1, Ga1.2, Ga2, Ga2.2 and IMP");
        }
        try {
            IoTerms.checkInput(channel, text.substring(equals + 1));
        } catch (IllegalArgumentException e) {
            throw IoTerms.userError(e);
        }
        return text;
    }

    /**
     * Sets the inputs of --input on the started controller, all or none: each is read first (a
     * temperature by its sensor's curve), and a refused one ends the host with no input set. What
     * puts them back as they were: value commands that change all or nothing take them back too.
     */
    private static Runnable setInputs(Controller controller, List<String> inputs, PrintStream out) {
        if (inputs.isEmpty()) {
            return () -> {};
        }
        de.zorvo.zorvovm.platform.Input input = controller.getComponent(de.zorvo.zorvovm.platform.Input.class);
        IoTerms terms = new IoTerms(controller, ValueNames.load());
        List<IoTerms.InputSetting> settings = new ArrayList<>();
        for (String text : inputs) {
            int equals = text.indexOf('=');
            int channel = IoTerms.inputChannel(text.substring(0, equals).trim(), input.getChannelCount());
            try {
                settings.add(terms.inputSetting(input, channel, text.substring(equals + 1)));
            } catch (IllegalArgumentException e) {
                // A failure at run time: its error is the last line.
                reportStop = false;
                throw new UserError(ExitStatus.REFUSED, "--input " + text + ": " + e.getMessage()
                        + (inputs.size() > 1 ? "; no input was set" : ""));
            }
        }
        List<int[]> before = new ArrayList<>();
        for (IoTerms.InputSetting setting : settings) {
            before.add(new int[] {setting.channel, setting.kind, input.valueOf(setting.channel, setting.kind)});
            out.println(IoTerms.set(input, setting));
        }
        return () -> {
            for (int i = before.size() - 1; i >= 0; i--) {
                int[] was = before.get(i);
                input.setInputValue(was[0], was[1], was[2]);
            }
        };
    }

    /** Whether the word is one of the host's options, alone or with its =VALUE. */
    private static boolean isOption(String word) {
        int equals = word.indexOf('=');
        return OPTIONS.containsKey(equals > 0 ? word.substring(0, equals) : word);
    }

    static Options parse(String[] args) {
        return parse(args, new String[args.length]);
    }

    /**
     * The command line, parsed; {@code notUtf8} holds, by argument, how one that is not UTF-8
     * text reads with its other bytes escaped (null for UTF-8 text).
     */
    private static Options parse(String[] args, String[] notUtf8) {
        Options options = new Options();
        java.util.Set<String> runningOn = new java.util.LinkedHashSet<>();
        for (int i = 0; i < args.length; i++) {
            String arg = args[i];
            String inline = null;
            int equals = arg.indexOf('=');
            if (arg.startsWith("--") && equals > 0 && OPTIONS.containsKey(arg.substring(0, equals))) {
                inline = arg.substring(equals + 1);
                arg = arg.substring(0, equals);
            }
            Option option = OPTIONS.get(arg);
            if (option == null) {
                throw new UserError(ExitStatus.USAGE, "unknown option " + arg);
            }
            String argument = inline;
            if (option.argument != null && argument == null) {
                // An option in its place means the argument was left out ("--data --get X" would
                // take --get as the directory and then call X an unknown option).
                boolean present = i + 1 < args.length && !(option.optionalArgument && args[i + 1].startsWith("--"))
                        && !isOption(args[i + 1]);
                if (present) {
                    argument = args[++i];
                } else if (!option.optionalArgument) {
                    throw new UserError(ExitStatus.USAGE, arg + " needs " + option.needs);
                }
            } else if (option.argument == null && argument != null) {
                throw new UserError(ExitStatus.USAGE, arg + " takes no value");
            }
            String escaped = argument == null ? null : notUtf8[i];
            if (escaped != null && FILE_OPTIONS.contains(arg)) {
                // Its other bytes became U+FFFD: it would name another file.
                throw new UserError(ExitStatus.FILE, arg + " " + (inline != null ? escaped.substring(arg.length() + 1)
                        : escaped) + ": the name holds bytes that are not UTF-8, which the host cannot use as a file"
                        + " name; rename the file or give another name");
            }
            try {
                option.action.apply(options, argument);
            } catch (UserError e) {
                throw new UserError(e.status, arg + " " + (argument != null && argument.isEmpty() ? "\"\"" : argument)
                        + ": " + e.getMessage());
            }
            if (option.runsOn) {
                runningOn.add(arg);
            }
        }
        if (!options.commands.isEmpty() && !runningOn.isEmpty()) {
            // The value commands end before a frame is drawn, a port is told or the time is run.
            List<String> named = new ArrayList<>(runningOn);
            String last = named.remove(named.size() - 1);
            throw new UserError(ExitStatus.USAGE, (named.isEmpty() ? last + " has" : String.join(", ", named) + " and "
                    + last + " have") + " no effect with " + options.commands.get(0).kind.option + ": the value options"
                    + " run the controller for their values alone and end, with no window, console, picture or"
                    + " serial port");
        }
        if (options.rpcPort >= 0 && options.settings.getUartTcpPort(options.rpcPort) < 0) {
            // Nothing could reach the server.
            throw new UserError(ExitStatus.USAGE, "--rpc: no TCP port reaches the server's serial port "
                    + options.rpcPort + "; give it one with --uart " + options.rpcPort + "=PORT (0 takes any free one)"
                    + " or --uart-port PORT, and connect tools/rpcpeer.py --port to it");
        }
        refuseSharedTcpPorts(options.settings);
        refuseTcpPortsBeyondRange(options);
        if (options.speed == 0 && !options.headless) {
            // Nothing else would run the held time.
            throw new UserError(ExitStatus.USAGE, "--speed 0 goes with the console of --headless: its commands run"
                    + " the time");
        }
        if (options.partial && options.commands.stream().noneMatch(c -> c.kind == ValueCommand.Kind.IMPORT)) {
            throw new UserError(ExitStatus.USAGE, "--partial goes with --import");
        }
        return options;
    }

    /** The data directory as the user wrote it; an empty name would be the current directory. */
    private static Path dataPath(String text) {
        if (text.isEmpty()) {
            throw new UserError(ExitStatus.USAGE, "an empty name is no directory (. is the one you are in)");
        }
        return UserFiles.userPath(text);
    }

    /**
     * Refuses a data directory that cannot be used as the run needs it, before anything runs or is
     * printed: a file (or a symbolic link to nothing) where its storage areas or its memory card
     * go, or a read-only directory (its lock file cannot be written) for commands that change
     * settings or without settings to read. One line each, with the status --help gives.
     */
    private static void checkFolders(Path data, HostSettings settings) {
        checkFolder(data, settings.getStorageDirectory(), "the storage areas");
        checkFolder(data, settings.getCardDirectory(), "the memory card's files");
        // The files the host opens for writing: a folder or a link to nothing there could be
        // neither written nor read, and the run would say so only after it printed what it read;
        // a pipe would hold the host up for good.
        for (OwnFiles.OwnFile own : OwnFiles.of(settings)) {
            for (Path file : own.present()) {
                checkFile(data, file, own.what);
            }
        }
    }

    private static void checkFile(Path data, Path file, String what) {
        String dead = leadsNowhere(file, "make its target or remove the link");
        if (dead != null) {
            throw new UserError(ExitStatus.FILE, "--data " + data + ": " + file + ", " + what + ", is " + dead);
        }
        if (Files.isDirectory(file)) {
            throw new UserError(ExitStatus.FILE, "--data " + data + ": " + file + ", " + what + ", is a folder; move it"
                    + " away");
        }
        if (Files.exists(file) && !Files.isRegularFile(file)) {
            throw new UserError(ExitStatus.FILE, "--data " + data + ": " + file + ", " + what + ", is "
                    + PathWords.describe(file) + ", not a file; move it away");
        }
    }

    /**
     * A symbolic link that leads nowhere, in words, and what to do about it: remove a link of a
     * loop, else as the caller says; null when the path is none.
     */
    private static String leadsNowhere(Path path, String otherwise) {
        PathWords.DeadLink dead = PathWords.deadLink(path);
        return dead == null ? null : dead.words + "; " + (dead.loops ? "remove a link of the loop" : otherwise);
    }

    private static void checkFolder(Path data, Path folder, String holds) {
        String dead = leadsNowhere(folder, "make that folder or remove the link");
        if (dead != null) {
            throw new UserError(ExitStatus.FILE, "--data " + data + ": " + folder + ", where the folder with " + holds
                    + " belongs, is " + dead);
        }
        if (Files.exists(folder) && !Files.isDirectory(folder)) {
            throw new UserError(ExitStatus.FILE, "--data " + data + ": " + folder + " is " + PathWords.describe(folder)
                    + ", where the folder with " + holds + " belongs; move it away");
        }
    }

    /**
     * The article the run uses on the data directory, which keeps the one its settings were made
     * for: without --article the kept one; another --article is refused (a solar scheme chosen
     * for one article means something else to another). A new data directory keeps this run's;
     * one set up before the article was kept keeps a --article given, and runs the default
     * without one, as it did.
     */
    private static HostSettings keptArticle(Path data, HostSettings settings, boolean given) {
        Path file = settings.getArticleFile();
        String what = "the article the data directory keeps";
        // What is in its place was told by checkFolders: a file is there or none.
        if (Files.exists(file)) {
            int kept;
            try {
                kept = Stage2.readArticle(file);
            } catch (IllegalArgumentException e) {
                throw new UserError(ExitStatus.FILE, "--data " + data + ": " + file + ", " + what + ", " + e.getMessage()
                        + "; write the article's number into it, or remove it to keep the one --article gives");
            }
            if (given && kept != settings.getArticleNumber()) {
                throw new UserError(ExitStatus.USAGE, "--article " + settings.getArticleNumber() + ": the data directory "
                        + data + " keeps article " + kept + ", which its settings were made for; leave --article out,"
                        + " or give another directory with --data");
            }
            return settings.withArticleNumber(kept);
        }
        boolean fresh = !Files.exists(HostSettings.areaFile(settings.getStorageDirectory(), 1));
        if ((fresh || given) && DataDirectoryLock.readOnlyReason() == null) {
            try {
                Stage2.keepArticle(file, settings.getArticleNumber());
            } catch (IOException e) {
                System.out.println("Article number: not kept in " + file + " (" + FileReason.of(e)
                        + "); the next run takes the one it is given.");
            }
        }
        return settings;
    }

    /** See {@link #checkFolders}: once the lock tells whether the directory can be written. */
    private static void checkReadOnly(Path data, HostSettings settings, List<ValueCommand> commands) {
        String readOnly = DataDirectoryLock.readOnlyReason();
        if (readOnly == null) {
            return;
        }
        String where = "the data directory " + data + " is read-only (" + readOnly + ")";
        for (ValueCommand command : commands) {
            if (command.kind.changes) {
                throw new UserError(ExitStatus.FAILED, command.written() + ": " + where
                        + ", so nothing set could be kept there");
            }
        }
        if (!Files.exists(HostSettings.areaFile(settings.getStorageDirectory(), 1))) {
            throw new UserError(ExitStatus.FAILED, "--data " + data + ": " + where
                    + " and holds no settings: there is nothing to read, and nothing could be kept there");
        }
    }

    private static int number(String text, int minimum, int maximum) {
        try {
            int value = Integer.parseInt(text);
            if (value >= minimum && value <= maximum) {
                return value;
            }
        } catch (NumberFormatException e) {
            // Reported below.
        }
        throw new UserError(ExitStatus.USAGE, "needs a whole number from " + minimum + " to " + maximum);
    }

    /** {@code --uart N=PORT}: serial port N on TCP port PORT (0: any free port). */
    private static HostSettings uartTcpPort(HostSettings settings, String text) {
        int equals = text.indexOf('=');
        if (equals < 0) {
            throw new UserError(ExitStatus.USAGE, "needs N=PORT, the serial port and its TCP port");
        }
        int uart = number(text.substring(0, equals), 0, HostSettings.MAX_UART);
        if (uart >= HostSettings.BUS_PORTS && uart != RemoteAccess.PORT) {
            throw new UserError(ExitStatus.USAGE, "the controller has no serial port " + uart + ": its ports are 0 and 1"
                    + " (the device bus) and " + RemoteAccess.PORT + " (the remote procedure server's, with --rpc)");
        }
        int tcp = number(text.substring(equals + 1), 0, MAX_TCP_PORT);
        return settings.withUartTcpPort(uart, tcp);
    }

    /** The serial ports that listen on TCP when given a port: the device bus's and the server's. */
    private static final int[] TCP_SERIAL_PORTS = {0, 1, RemoteAccess.PORT};

    /** One TCP port given to two serial ports would put both on one line (the second fails to listen). */
    private static void refuseSharedTcpPorts(HostSettings settings) {
        Map<Integer, Integer> taken = new java.util.HashMap<>();
        for (int port : TCP_SERIAL_PORTS) {
            int tcp = settings.getUartTcpPort(port);
            Integer other = tcp > 0 ? taken.putIfAbsent(tcp, port) : null;
            if (other != null) {
                throw new UserError(ExitStatus.USAGE, "TCP port " + tcp + " is given to serial ports " + other + " and "
                        + port + ": each serial port needs a TCP port of its own (0 takes any free one)");
            }
        }
    }

    /**
     * With --uart-port the remote procedure server's port 4 listens 4 above the first: refused at
     * once when that is no TCP port (it failed only once ports 0 and 1 listened).
     */
    private static void refuseTcpPortsBeyondRange(Options options) {
        int base = options.settings.getUartPortBase();
        for (int port : TCP_SERIAL_PORTS) {
            boolean opens = port < HostSettings.BUS_PORTS || port == options.rpcPort;
            int tcp = options.settings.getUartTcpPort(port);
            if (opens && base > 0 && tcp > MAX_TCP_PORT) {
                throw new UserError(ExitStatus.USAGE, "--uart-port " + base + ": serial port " + port
                        + " would listen on TCP port " + tcp + ", above " + MAX_TCP_PORT + "; with --rpc the first port"
                        + " is at most " + (MAX_TCP_PORT - port));
            }
        }
    }

    private static void usage(PrintStream out) {
        out.println("Usage: run.sh [options]");
        out.println("Runs the controller in a window that shows its display and takes its buttons");
        out.println("from the keyboard, until the window is closed or Ctrl-C.");
        out.println();
        out.println("  --headless        print each new display frame in the terminal instead of");
        out.println("                    opening a window (also when no window can open); commands");
        out.println("                    on standard input press buttons, set inputs, read and set");
        out.println("                    values, wait for the plant and print the screen ('help');");
        out.println("                    the end of the input stops the host as Ctrl-C does");
        out.println("  --ascii           print plain ASCII: the frames, the console's lines and the");
        out.println("                    value commands' (Francais, Hauptmenue, Ohm, degC); a name");
        out.println("                    you give beyond ASCII, a file's or one a refusal quotes, is");
        out.println("                    shown escaped (caf\\xc3\\xa9.png)");
        out.println("  --no-frames       with --headless: print no display frames (the console's");
        out.println("                    'frames on' turns them on, 'frame' prints the picture once)");
        out.println("  --data DIR        data directory: storage areas, memory card, clock offset,");
        out.println("                    inputs, article (default " + HostSettings.defaultDataDirectory() + ")");
        out.println("  --article NUMBER  the device's article number (default "
                + HostSettings.DEFAULT_ARTICLE_NUMBER + "); the known ones:");
        for (String line : ARTICLES) {
            out.println("                      " + line);
        }
        out.println("                    any other number is the standard edition. A data directory");
        out.println("                    keeps the article it was set up with: a run without");
        out.println("                    --article takes it, another is refused. One set up before");
        out.println("                    it kept its article keeps the first --article given and");
        out.println("                    runs the default article without one");
        out.println("  --input NAME=VALUE  set an input at the start (S1=45C, S1=1077.9, Ga1=2.0V,");
        out.println("                    IMP=on); inputs are kept in the data directory");
        out.println("  --speed N         run the controller's ticks and clock N times faster (1 to "
                + MAX_SPEED + ";");
        out.println("                    as fast as the machine holds, no tick left out); 0 with");
        out.println("                    --headless: the time runs only in sleep, wait, tap and");
        out.println("                    advance, so a script runs alike on a slow machine");
        out.println("  --uart-port PORT  serial port n on TCP port PORT + n of 127.0.0.1 (ports 0, 1");
        out.println("                    and, with --rpc, 4; default: no TCP ports)");
        out.println("  --uart N=PORT     serial port N (0 and 1 the device bus, 4 the remote procedure");
        out.println("                    server's) on TCP port PORT of 127.0.0.1, 0 for any free port;");
        out.println("                    repeatable. Up to 8 peers share a port as a line");
        out.println("  --rpc [4]         open the remote procedure server on its own serial port, 4");
        out.println("                    (no other is taken), beside the device bus; it needs");
        out.println("                    --uart 4=PORT (or --uart-port) for tools/rpcpeer.py to");
        out.println("                    reach it");
        out.println("  --rpc-allow LIST  what its peer may change beyond reading, comma-separated:");
        out.println("                    values, storage, uart, reset, update; all or none (default");
        out.println("                    values,uart); each also needs the user level of the peer's");
        out.println("                    operator code: 1 for values, 3 for the others. reset lets");
        out.println("                    the peer restart the controller (method 16); update lets it");
        out.println("                    copy an update image and restart after it, also without");
        out.println("                    reset. A restart saves what changed and ends the host with");
        out.println("                    status " + ExitStatus.RESTART + ", and run.sh starts it again");
        out.println("  --png FILE        write the display as a PNG image when the host ends");
        out.println("  --storage-limit SECONDS  how long a write or a flush of the storage may take");
        out.println("                    before a save is given up (1 to " + MAX_STORAGE_LIMIT + ", default "
                + SaveMonitor.QUIET_SECONDS + "): the host then");
        out.println("                    says so and ends; time the host is stopped (Ctrl-Z) counts not");
        out.println("  --operator-codes CODES  the seven operator codes that open the user levels,");
        out.println("                    comma-separated: level 1, level 2 (three), level 3 (two),");
        out.println("                    level 4; each 1..9999 and once (default: the built-in codes");
        out.println("                    " + BUILT_IN_CODES + ")");
        out.println("  --config FILE     hand the controller a configuration: value presets applied");
        out.println("                    over the defaults (the base set) and offered as Schema");
        out.println("                    numbers, and version texts; FILE is a chain of configuration");
        out.println("                    records, made by tools/configrecords.py (examples/presets.bin)");
        out.println("  --config-blob NAME=FILE  another configuration blob from a file: NAME");
        out.println("                    customization-id (4 bytes) or parameterization-only (1 byte)");
        out.println();
        out.println("Most settings open in the menus only after an operator code is entered");
        out.println("(Bedienercode); the level it opens decides which lines can be changed.");
        out.println();
        out.println("Values and settings (the host starts the controller without window, runs these");
        out.println("in the order given, saves what was set or imported, and ends):");
        out.println("  --list [PATTERN]  list value names, ids, types and ranges, and the choices of");
        out.println("                    a choice value; PATTERN is a part of the name or a glob");
        out.println("                    (Sensor_*_Type), any case");
        out.println("  --get VALUE       print a value as the controller shows it and its raw number;");
        out.println("                    VALUE is its name (Bedienercode) or id (71); a byte block");
        out.println("                    one 4-byte word at a time (Netzwerk_MacAdresse:7)");
        out.println("  --set VALUE=X     set a value as the controller's menu does: X as --get shows");
        out.println("                    it (20.5, \"20.5 °C\", a choice's text in the current language");
        out.println("                    or English, 13.12.2026, 1d 0h, 1-1-1) or raw:N; checked");
        out.println("                    against its range; computed values and groups are refused,");
        out.println("                    a heat meter's carry value is carried into its totals");
        out.println("  --set-raw VALUE=N write the raw number N (decimal or 0x hex) unchecked and");
        out.println("                    without change routines; byte blocks a word at a time");
        out.println("                    (NAME:WORD=N)");
        out.println("  --export FILE     write the settings to FILE as 512-byte settings buffers");
        out.println("  --import FILE     load the settings of such a file over the defaults; only a");
        out.println("                    whole file is loaded");
        out.println("  --partial         with --import: load what a cut or joined file holds, over");
        out.println("                    the current settings");
        out.println("  --help            this text");
        out.println("Several --set and --import are all or nothing: every value is checked first,");
        out.println("then all are written and saved once; on a refusal nothing changes. A power cut");
        out.println("during the save can keep the values of settings block 1 without those of");
        out.println("block 2 (each block is saved whole on its own). They take");
        out.println("--data, --article, --ascii, --input, --operator-codes, the configuration,");
        out.println("--headless and --no-frames;");
        out.println("the options of a host that runs on have no effect beside them and are refused:");
        out.println("  " + String.join(" ", OPTIONS.entrySet().stream().filter(e -> e.getValue().runsOn)
                .map(Map.Entry::getKey).toArray(String[]::new)));
        out.println("Relative paths are taken from the directory you run run.sh in.");
        out.println();
        out.println("The plant: with the default article and 10386250 choose a preset by Schema");
        out.println("(the variant presets set up heating circuits; no solar scheme is kept); with");
        out.println("the others choose the solar scheme by Solar_SystemId (for example 1-1-1;");
        out.println("--list Solar_SystemId lists the valid ones) or a preset by Schema. Which");
        out.println("presets there are depends on the article: --list Schema lists them (a");
        out.println("--config's value presets among them).");
        out.println();
        out.println("Exit status: 0 done; 1 the controller, its storage or its memory card failed,");
        out.println("or a serial port cannot listen on its TCP port (in use by another program);");
        out.println("2 wrong command line or console command (unknown option, command or value");
        out.println("name); 3 a value, file or card command was refused (out of range, cannot be");
        out.println("set, not kept as written, not a whole settings file, a write-protected or full");
        out.println("card); 4 a file cannot be read or written, or the host's own output was");
        out.println("lost (standard output or error could not be written: a full disk); 5 a console");
        out.println("'wait until' ran out of time; " + ExitStatus.DISPLAY + " the window lost its display (its X server ended or the");
        out.println("connection to it broke): what changed was saved;");
        out.println(ExitStatus.RESTART + " the controller asked for a reset (a remote peer's reset or update): what");
        out.println("changed was saved and run.sh starts the host again;");
        out.println("129 stopped as its terminal closed (SIGHUP); 130 stopped by Ctrl-C; 143 stopped");
        out.println("by kill (SIGTERM); each of these three stops saves what changed first. Every");
        out.println("failure is one line that starts with \"Error:\" (a wrong command line adds one");
        out.println("that points to this text); the peers in tools/ keep to the same statuses.");
        out.println();
        out.println("Window keys: arrows = left/right/up/down buttons, Enter = OK, Escape or");
        out.println("Backspace = back, F = function button; 1 to 7 press buttons 1 to 7.");
    }

    /** The article numbers the controller knows, with their edition. */
    static final String[] ARTICLES = {
        "10386247  the default: variant presets, no solar scheme",
        "10386250  variant presets of a partner edition, no solar scheme",
        "10387739  system-scheme presets, three extension modules",
    };

    /** The built-in operator codes by level, as --help tells them. */
    static final String BUILT_IN_CODES = "9843; 8194, 7648, 9614; 9051, 9736; 7315";
}
