package de.zorvo.zorvovm;

import de.zorvo.zorvovm.platform.DataFile;
import de.zorvo.zorvovm.platform.HeldChanges;
import de.zorvo.zorvovm.platform.HostSettings;
import de.zorvo.zorvovm.platform.Input;
import de.zorvo.zorvovm.platform.QuietTimer;
import de.zorvo.zorvovm.platform.Rtc;
import de.zorvo.zorvovm.platform.StartPhases;
import de.zorvo.zorvovm.platform.StartState;
import de.zorvo.zorvovm.platform.Storage;
import de.zorvo.zorvovm.platform.Uart;

import java.io.PrintStream;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;

/**
 * The controller's start on a checked command line and the run that follows: the value commands,
 * or the serial ports, the console and the window of a host that runs on; and the stop that saves
 * what changed, set up before the controller runs.
 */
final class HostStart {
    private HostStart() {}

    /** System property with the path of the controller library; set by the launcher. */
    static final String LIBRARY_PROPERTY = "zorvovm.library";

    /** The value commands failed: their error stays the last line. */
    private static volatile boolean commandsFailed;
    /** The exit status the host ends with, unless the save at the stop fails. */
    private static volatile int exitStatus = ExitStatus.OK;
    /**
     * The headless console, once made: the stop closes its input, and ends its printing where it
     * ran (it starts in the step that goes through).
     */
    private static volatile HeadlessConsole console;

    /** The kernel threads the controller starts with, and one: their Java threads start beforehand. */
    private static final int KERNEL_THREADS = 8;

    /** Counted down when the value commands ended (or none ran). */
    private static final CountDownLatch commandsEnded = new CountDownLatch(1);

    /** The value commands ended, or none ran (the start was refused). */
    static void commandsOver() {
        commandsEnded.countDown();
    }

    /** The status the host ends with, unless the save at the stop fails. */
    static void endsWith(int status) {
        exitStatus = status;
    }

    /** {@link #start}'s status for a host that runs on until its console's input ends, a reset or a signal. */
    static final int RUNS_ON = -1;

    /**
     * A stop or a refused thread ended the host before its console ran: the lines waiting on its
     * input were not run, and are said so in one line. A start that was refused says so in its
     * Error: line alone: no host ran, and none stops.
     */
    static void tellUnrunInput() {
        boolean refused = StartState.ended() && !StartState.stoppedAtStart() && !StartState.threadRefused();
        if (StartChecks.consoleInput() && !StartState.keeps() && !refused) {
            String unread = ConsoleInput.unrunInput();
            if (unread != null) {
                System.out.println(unread);
            }
        }
    }

    /** Starts the controller: returns when value commands ran (their exit status), else RUNS_ON. */
    static int start(StartChecks.Checked checked) throws InterruptedException {
        CommandLine.Options options = checked.options;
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
            // Nothing ran: the run leaves nothing it made for the data directory.
            String stays = HeldChanges.takeBack();
            throw new UserError(ExitStatus.FAILED, "cannot load the controller library: " + e.getMessage()
                    + (stays != null ? "; " + stays : ""));
        }

        StartPhases.reached("library");
        if (options.commands.isEmpty()) {
            // The host's jar, opened now and held open by its class loader for a host that runs on:
            // a class or a file of it that the class archive does not hold (a serial port's peer, a
            // fault's words) is read from it later, also where the system has no file descriptor to
            // spare by then.
            HostStart.class.getResource("HostStart.class");
        }
        Controller controller = new Controller(settings);
        controller.setSpeed(options.speed);
        if (options.operatorCodes != null) {
            controller.nativeSetConfiguration(CommandLine.OPERATOR_CODES_BLOB, 0, options.operatorCodes);
        }
        for (ConfigurationFiles.Blob blob : options.configuration.values()) {
            controller.setConfiguration(blob.id, 0, blob.bytes);
        }
        boolean stopReady = HostStop.install(saver -> stop(controller, options, saver));
        if (!stopReady) {
            // Stopped while it started: nothing ran, nothing is to be saved.
            return ExitStatus.FAILED;
        }
        // A host that runs on begins the controller's time in the step that goes through: a window,
        // which may take seconds to open on a busy machine, shows the start-up screen too, and the
        // console's first frame is the display before anything was drawn, however late it starts
        // (also the console that runs where no window can open); nothing a person does before the
        // run went through is acted on.
        boolean window = names == null && !options.headless && WindowCheck.whyNot() == null;
        if (names == null) {
            controller.holdTicks();
        }
        if (window) {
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
            throw StartGate.refusedAtStart("zvm-kernel");
        }
        // While the controller starts, a refusal fails the start: nothing ran, nothing is saved.
        boolean changes = options.commands.stream().anyMatch(c -> c.kind.changes);
        controller.getThreading().onRefusedThread(() -> {
            StartGate.tellRefusal(null, "The host saves what changed and ends.", changes ? Refusal.NOTHING_CHANGED : null);
            exitStatus = ExitStatus.FAILED;
            HostStop.exitSoon(ExitStatus.FAILED);
        });
        if (names == null && (!window || options.png != null)) {
            // The picture's classes are loaded now, before anything is said to run: one that
            // cannot load later (no file descriptor left) would stay broken for the rest of the run.
            DisplayImage.prepare();
        }
        // One step of the start's: not once the stop began (it takes the run back, and the
        // controller never starts after that), and a stop that comes meanwhile waits for it.
        int result = StartState.startController(() -> {
            StartPhases.reached("controller");
            return controller.nativeRun();
        });
        if (result == StartState.NOT_STARTED) {
            return ExitStatus.FAILED;
        }
        if (result != 0) {
            throw new UserError(ExitStatus.FAILED, "the controller did not start (status " + result + ")");
        }
        if (!StartState.started()) {
            // A thread was refused, or the stop began, while it started: told, and the stop ends the host.
            return ExitStatus.FAILED;
        }
        StartPhases.reached("started");
        SaveState.know(controller);
        try {
            return runOn(controller, checked);
        } catch (OutOfMemoryError e) {
            if (!StartGate.refused(e)) {
                throw e;
            }
            // Told in one line; the stop ends the host, and saves what changed where the run went through.
            controller.getThreading().threadRefused();
            return RUNS_ON;
        }
    }

    /**
     * The controller runs: the value commands (their exit status), or the console, the window and
     * the serial ports of a host that runs on (RUNS_ON). Once a refused thread was told or the stop
     * began, nothing more starts and nothing says the controller runs.
     */
    private static int runOn(Controller controller, StartChecks.Checked checked) throws InterruptedException {
        CommandLine.Options options = checked.options;
        ValueNames names = checked.names;
        // A time set is kept once the run goes through: one that ends before leaves the clock's
        // offset as it was (a line that only reads sets none).
        Rtc rtc = controller.getComponent(Rtc.class);
        if (rtc != null && (StartState.hold() == StartState.Hold.COMMANDS || StartState.hold() == StartState.Hold.START)) {
            rtc.holdKeeping();
        }
        if (names == null) {
            // The value commands tell it where it fits.
            String readOnlyAreas = new SaveMonitor(controller).readOnlyNote();
            if (readOnlyAreas != null) {
                StartState.unlessEnding(() -> System.out.println(readOnlyAreas));
            }
        }
        // Each input of --input is read first: a refused one ends the start with none set.
        List<IoTerms.InputSetting> inputs = inputSettings(controller, options.inputs);
        return names != null ? runCommands(controller, options, names, inputs)
                : runsOn(controller, checked, inputs);
    }

    /** The value commands of the command line, on the started controller: their exit status. */
    private static int runCommands(Controller controller, CommandLine.Options options, ValueNames names,
            List<IoTerms.InputSetting> inputs) throws InterruptedException {
        Input input = controller.getComponent(Input.class);
        if (input != null && !inputs.isEmpty()) {
            // Kept in their file once the line goes through: a line stopped before leaves it as it was.
            input.holdKeeping();
        }
        java.io.ByteArrayOutputStream inputsSaid = new java.io.ByteArrayOutputStream();
        Runnable inputsBack = setInputs(controller, inputs,
                new PrintStream(inputsSaid, true, java.nio.charset.StandardCharsets.UTF_8));
        String said = inputsSaid.toString(java.nio.charset.StandardCharsets.UTF_8);
        String preset = unofferedPreset(controller, names);
        // Told unless the stop began: it took the run back, and tells its end. (Worked out before,
        // as the controller's answers may wait on a kernel thread that a refused thread holds.)
        if (!StartState.unlessEnding(() -> {
            if (preset != null) {
                System.out.println(preset);
            }
        })) {
            throw new HeldChanges.Stopped();
        }
        try {
            // What setting the inputs said is told with what the commands say, once the line went
            // through (ValueCommands): before, a stop would tell a value that is not kept.
            ValueCommands commands = new ValueCommands(controller, names, System.out, System.err, options.partial);
            commands.asHostsLine(inputsBack, said);
            int status = commands.run(options.commands);
            StartPhases.reached("commands");
            commandsFailed = status != ExitStatus.OK;
            return status;
        } finally {
            commandsEnded.countDown();
        }
    }

    /**
     * A host that runs on: its serial ports, the inputs of --input, a new directory's areas, its
     * window or console; then the one step that goes through ({@link StartState#goThrough}).
     * RUNS_ON, whether it went through or a stop took the run back meanwhile.
     */
    private static int runsOn(Controller controller, StartChecks.Checked checked, List<IoTerms.InputSetting> inputs)
            throws InterruptedException {
        CommandLine.Options options = checked.options;
        // The start's lines: none once the stop began, which tells the start's end itself.
        // Worked out outside the gate: the controller's answer may wait on a kernel thread whose
        // refused thread is told through the gate.
        String preset = unofferedPreset(controller, null);
        if (!StartState.unlessEnding(() -> {
            if (preset != null) {
                System.out.println(preset);
            }
        })) {
            return RUNS_ON;
        }
        // The device's reset: what changed is saved by the stop, and run.sh starts the host anew. Set
        // before the ports open: a peer may ask for it as soon as it reaches one.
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
        if (!openPorts(controller, checked)) {
            return RUNS_ON;
        }
        // Set before the controller's time begins, and kept once the run goes through: a start that
        // failed or was stopped leaves the inputs' file as it was.
        Input input = controller.getComponent(Input.class);
        if (input != null) {
            input.holdKeeping();
        }
        StartState.unlessEnding(() -> setInputs(controller, inputs, System.out));
        // A new data directory's areas are made and written now, before the window or the console:
        // on a slow disk the start waits for them, and a stop meanwhile takes the files back.
        Storage storage = controller.getComponent(Storage.class);
        writeIntoNewAreas(storage);
        HeadlessConsole started = openFront(controller, options);
        if (started == null && DisplayLoss.seen()) {
            // Lost while the window opened: the watch ends the host as for a lost display.
            return RUNS_ON;
        }
        // What a new directory's areas were given since (a window that opened).
        writeIntoNewAreas(storage);
        // Every step that can fail the start passed, and the window is up: the run goes through, in
        // one step that a stop waits for. What the start held for a directory in use is written
        // right after the line, or by the stop's save that comes first (it is that save's).
        boolean through = StartState.goThrough(() -> {
            HeldChanges.goThroughInStep();
            if (input != null) {
                input.keepHeld();
            }
            if (started != null) {
                // The input's end begins the stop, or is a further request to one begun another
                // way; an input the stop closed asks nothing. The controller's time begins once
                // the console's first frame was printed, before any command runs.
                started.start(controller::releaseTicks, status -> {
                    if (!HostStop.begun()) {
                        StopState.request(status);
                    } else if (started.endedByItself()) {
                        StopState.request(ExitStatus.OK);
                    }
                });
            } else {
                controller.releaseTicks();
            }
            System.out.println("The controller runs; Ctrl-C stops it.");
        });
        if (through && storage != null) {
            String note = storage.releaseHeldWrites();
            if (note != null) {
                StartState.unlessEnding(() -> System.out.println(note));
            }
        }
        return RUNS_ON;
    }

    /**
     * The remote procedure server and the serial ports, each told in a line; false once the stop
     * began or a thread was refused (nothing more starts). A port that cannot listen fails the start.
     */
    private static boolean openPorts(Controller controller, StartChecks.Checked checked) {
        CommandLine.Options options = checked.options;
        HostSettings settings = checked.settings;
        Uart uart = controller.getComponent(Uart.class);
        // The server's port is set up when it opens; then the ports are told together.
        if (options.rpcPort >= 0) {
            RemoteAccess.open(controller, options.rpcPort, options.rpcAllowed, System.out);
        }
        if (uart == null) {
            return true;
        }
        for (int port = 0; port < Uart.PORT_LIMIT; port++) {
            boolean present = port < uart.getPortCount() || port == options.rpcPort;
            if (settings.getUartTcpPort(port) < 0 || !present && !settings.getUartTcpPorts().containsKey(port)) {
                continue;
            }
            String failure = uart.getListenFailure(port);
            if (!StartState.unlessEnding(() -> {})) {
                return false;
            }
            if (failure != null) {
                // The peers the user meant to reach the port could not: the host does not run on.
                throw new UserError(ExitStatus.FAILED, "serial port " + port + " cannot be opened: " + failure);
            }
            int tcp = uart.getTcpPort(port);
            int told = port;
            StartState.unlessEnding(() -> System.out.println("Serial port " + told + ": " + (tcp > 0
                    ? "127.0.0.1:" + tcp : "not listening: the remote procedure server is closed (--rpc)")));
        }
        return true;
    }

    /** What the start held for a new data directory's areas, written into them now (told where some turned out read-only). */
    private static void writeIntoNewAreas(Storage storage) {
        if (storage != null) {
            String note = storage.writeHeldIntoNewAreas();
            if (note != null) {
                StartState.unlessEnding(() -> System.out.println(note));
            }
        }
    }

    /**
     * The window, opened now, or the console (made, started in the step): the console, or null
     * for the window. The controller's time waits for the step.
     */
    private static HeadlessConsole openFront(Controller controller, CommandLine.Options options) {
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
                }
                if (DisplayLoss.seen()) {
                    return null;
                }
            }
            if (reason == null) {
                return null;
            }
            String why = reason;
            StartState.unlessEnding(() -> System.out.println("No window: " + why + ". Running in this terminal instead."));
        }
        // Set before it starts: a stop that begins meanwhile closes its input.
        HeadlessConsole made = new HeadlessConsole(controller, System.out, options.ascii, options.frames);
        console = made;
        return made;
    }

    // ---- The stop

    /**
     * The stop, set up before the controller runs: the console reads no further line, what changed
     * is saved where the run keeps it (a host that runs on once it went through, a line of
     * commands once its controller started), the picture is written, and the stop's last line
     * says how it ended. A run that ended at its start is taken back and says so.
     */
    private static void stop(Controller controller, CommandLine.Options options, HostStop.Standby saver) {
        // A line that the stop waits inside the save comes after the save's own line, also where
        // the save begins late: closing the console's input waits for a command under way.
        if (StartState.keeps() && options.commands.isEmpty()) {
            SaveMonitor.savingBeforeWaitLine(System.out);
        }
        // The console runs no line that comes after the stop began; what was left is told at its end.
        HeadlessConsole reading = console;
        if (reading != null) {
            reading.closeInput();
        }
        Picture picture = new Picture(controller, options);
        boolean saves = StartState.keeps();
        boolean saved = !saves || saveWhatChanged(controller, options, saver);
        picture.write();
        HeadlessConsole printing = StartState.keeps() ? console : null;
        if (printing != null) {
            printing.finish();
        } else {
            // Stopped before the console started: its waiting lines were not run.
            tellUnrunInput();
        }
        controller.close();
        // A run that did not go through leaves nothing it made.
        String stays = HeldChanges.endOfRun();
        if (stays != null) {
            System.out.println(Character.toUpperCase(stays.charAt(0)) + stays.substring(1) + ".");
        }
        // The display's loss, then the picture's failure, then the stop's last line: in the order
        // they happened.
        String displayLost = DisplayLoss.stopEnds();
        if (displayLost != null) {
            DisplayLoss.tell(displayLost);
        }
        picture.tellFailure();
        tellLastLine(options, saves, displayLost != null);
        endsAfterStop(saved, picture, displayLost != null);
    }

    /**
     * The stop's save: what the start held for a directory in use first (a save the controller
     * knew done while it was held would be lost), then what changed, as long as the storage's
     * calls return; false when the settings are lost.
     */
    private static boolean saveWhatChanged(Controller controller, CommandLine.Options options, HostStop.Standby saver) {
        controller.releaseTicks();
        controller.releaseTime();
        boolean saved = true;
        try {
            // Value commands tell their own save ("Saving the settings..." with a --set).
            Storage storage = controller.getComponent(Storage.class);
            Runnable heldByStart = storage == null || !options.commands.isEmpty() ? null : () -> {
                String note = storage.releaseHeldWrites();
                if (note != null) {
                    System.out.println(note);
                }
            };
            saved = SaveMonitor.saveOnStop(controller, System.out, options.commands.isEmpty(),
                    DisplayLoss::isLost, saver, heldByStart);
            if (!options.commands.isEmpty()) {
                // What the commands say of their save comes before what the stop says.
                awaitCommands(controller);
            }
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
        StopState.saveOver();
        return saved;
    }

    /**
     * "Stopped." where the stop saved what changed, where a line that only reads gave its
     * answers, or where a lost display ended the start (it tells its own end after it); nothing
     * where the commands' error or the start's refusal is the last line, and nothing where a stop
     * ended the start: the host's end says so, last.
     */
    private static void tellLastLine(CommandLine.Options options, boolean saves, boolean displayLost) {
        boolean refusedStart = StartState.ended() && !StartState.stoppedAtStart();
        if (!commandsFailed && !refusedStart && (saves || displayLost || StartState.answered())) {
            if (options.commands.isEmpty()) {
                System.out.println();
            }
            System.out.println("Stopped.");
        }
    }

    /** The status the stop ends the host with, where it is not the one asked for. */
    private static void endsAfterStop(boolean saved, Picture picture, boolean displayLost) {
        if (!saved) {
            // The settings of this run are lost: the stop fails, whatever ended the host.
            System.out.flush();
            Runtime.getRuntime().halt(exitStatus != ExitStatus.OK && exitStatus != ExitStatus.RESTART
                    ? exitStatus : ExitStatus.FAILED);
        }
        if (StopState.cutShort()) {
            // A further request ended the picture's wait: the stop was cut short.
            System.out.flush();
            Runtime.getRuntime().halt(ExitStatus.FAILED);
        }
        if (picture.failure != null && exitStatus == ExitStatus.OK) {
            // The picture asked for is missing: the stop fails (a restart goes on without it).
            System.out.flush();
            Runtime.getRuntime().halt(picture.failure.status);
        }
        if (displayLost) {
            // AWT's own hook would wait for good on the lock of the lost display's thread.
            // A signal that came after the loss (a logout's SIGHUP) ends it as that signal does.
            int signalled = StopState.endingStatus();
            Runtime.getRuntime().halt(signalled > 128 ? signalled : exitStatus != ExitStatus.OK ? exitStatus
                    : ExitStatus.DISPLAY);
        }
    }

    /**
     * The picture of --png: the display at the stop, drawn at once, and written once what changed
     * is saved, as a pipe or a device it goes to may keep its write waiting for seconds. A run
     * that did not go through writes none: its stop leaves every file as it was.
     */
    private static final class Picture {
        private final CommandLine.Options options;
        private byte[] png;
        UserError failure;

        Picture(Controller controller, CommandLine.Options options) {
            this.options = options;
            if (options.png != null && StartState.keeps()) {
                try {
                    png = DisplayImage.png(controller, options.png);
                } catch (UserError e) {
                    failure = e;
                }
            }
        }

        /**
         * Writes it; a further Ctrl-C or SIGTERM ends a wait on the picture's pipe (the line that
         * says so comes once nothing else is left to wait for).
         */
        void write() {
            if (png == null) {
                return;
            }
            String waits = DataFile.readerWait(options.png);
            StopState.interruptible();
            try {
                DisplayImage.write(png, options.png, waits == null ? null
                        : () -> StopState.tellWait("The display goes to " + options.png + ": " + waits + "."));
                System.out.println("Display written to " + options.png);
            } catch (UserError e) {
                failure = e;
            } finally {
                StopState.done();
            }
        }

        /** Told where it happened: before the stop's last line. */
        void tellFailure() {
            if (failure != null) {
                System.out.flush();
                System.err.println("Error: --png " + options.pngGiven + ": " + failure.getMessage());
                System.err.flush();
            }
        }
    }

    /**
     * Waits until value commands that run have ended, as long as the storage writes: a command
     * that saves tells its end before the stop tells its own.
     */
    private static void awaitCommands(Controller controller) throws InterruptedException {
        Storage storage = controller.getComponent(Storage.class);
        QuietTimer quiet = FileWatch.quietTimer();
        while (!commandsEnded.await(20, TimeUnit.MILLISECONDS)) {
            if (!quiet.moving(storage != null ? storage.getProgress() : 0)) {
                return;
            }
        }
    }

    /**
     * The line that says that the settings hold a preset this article does not offer (settings
     * made with another article), or null.
     */
    private static String unofferedPreset(Controller controller, ValueNames names) {
        try {
            return ValueListing.unofferedPreset(controller, names != null ? names : ValueNames.load());
        } catch (IllegalStateException e) {
            // Without the list of value names the host says nothing about the values.
            return null;
        }
    }

    /**
     * The inputs of --input for the started controller, each read (a temperature by its sensor's
     * curve); a refused one ends the host with no input set.
     */
    private static List<IoTerms.InputSetting> inputSettings(Controller controller, List<String> inputs) {
        List<IoTerms.InputSetting> settings = new ArrayList<>();
        if (inputs.isEmpty()) {
            return settings;
        }
        Input input = controller.getComponent(Input.class);
        IoTerms terms = new IoTerms(controller, ValueNames.load());
        for (String text : inputs) {
            int equals = text.indexOf('=');
            int channel = IoTerms.inputChannel(text.substring(0, equals).trim(), input.getChannelCount());
            try {
                settings.add(terms.inputSetting(input, channel, text.substring(equals + 1)));
            } catch (IllegalArgumentException e) {
                // A failure at run time: its error is the last line.
                throw new UserError(ExitStatus.REFUSED, "--input " + text + ": " + e.getMessage()
                        + (inputs.size() > 1 ? "; no input was set" : ""));
            }
        }
        return settings;
    }

    /**
     * Sets the inputs read by {@link #inputSettings}, all of them. What puts them back as they
     * were: value commands that change all or nothing take them back too.
     */
    private static Runnable setInputs(Controller controller, List<IoTerms.InputSetting> settings, PrintStream out) {
        if (settings.isEmpty()) {
            return () -> {};
        }
        Input input = controller.getComponent(Input.class);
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
}
