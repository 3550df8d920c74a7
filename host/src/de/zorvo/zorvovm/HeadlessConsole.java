package de.zorvo.zorvovm;

import de.zorvo.zorvovm.platform.Buttons;
import de.zorvo.zorvovm.platform.Display;
import de.zorvo.zorvovm.platform.FileGate;
import de.zorvo.zorvovm.platform.Input;
import de.zorvo.zorvovm.platform.Led;
import de.zorvo.zorvovm.platform.Output;
import de.zorvo.zorvovm.platform.Threading;

import java.io.BufferedInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.PrintStream;
import java.util.Arrays;
import java.util.Locale;
import java.util.concurrent.locks.LockSupport;
import java.util.function.BooleanSupplier;
import java.util.function.IntConsumer;

/**
 * The host without a window: prints every new display frame as text, and changes of the LED and
 * the outputs as lines; reads commands from standard input, one a line (press buttons, set
 * inputs, read and set values, wait for the plant, run the time forward). The end of the input
 * stops the host as Ctrl-C does, with the status of the first command that failed.
 */
final class HeadlessConsole {
    /** How long "wait until" waits when no time is given: in the controller's time. */
    static final long DEFAULT_WAIT_NANOS = 60_000_000_000L;
    /**
     * A tap holds a button this long, in the controller's time, and then leaves it released for
     * the pause, so that a following tap is a press of its own (not a double press).
     */
    private static final long TAP_NANOS = 100_000_000L;
    private static final long TAP_PAUSE_NANOS = 200_000_000L;
    /** A controller that has not taken a tap in this time (it polls every tick) is stuck. */
    private static final long TAP_LIMIT_NANOS = 60_000_000_000L;
    /** How often a wait looks at its condition, in the PC's time. */
    private static final long POLL_NANOS = 5_000_000L;
    /** How long a held time runs at most for the controller to set its plant up. */
    private static final long PLANT_WAIT_NANOS = 20_000_000_000L;

    static final String HELP = String.join("\n",
            "Commands (one a line; a # at a word's start begins a comment; times are the controller's: 90, 90s,"
                    + " 5m, 2h, 1d, 1h30m):",
            "  press|release|tap BUTTON   1-7 or " + String.join(", ", ButtonNames.NAMES),
            "  input                      list the inputs and what the controller reads from them",
            "  input NAME VALUE           set an input (input S1 45.0C, input S1 1077.9, input Ga1 2.0V,"
                    + " input IMP on); kept in the data directory",
            "  outputs                    the relays, signal outputs and the LED",
            "  screen                     the display's lines as text (> marks the selected line)",
            "  frame                      the display's picture again; png FILE writes it as an image",
            "  frames on|off              print each new frame, or none; sleep and advance print only the last",
            "  get NAME...                values as the menus show them and their raw numbers, all read at"
                    + " one moment",
            "  set NAME=VALUE             set a value as the menus do (checked against its range, change"
                    + " routines run)",
            "  list [PATTERN]             value names, ids, types, ranges and choices",
            "  sleep TIME                 let the controller run for a while",
            "  wait until CONDITION [within TIME]   wait (60 s unless given) until CONDITION holds:",
            "                             relay R1 on|off, output A on|off, led green, NAME = VALUE"
                    + " (or != < <= > >=)",
            "  advance TIME               run the controller's time forward as fast as it goes",
            "  echo TEXT                  print the text (a mark in a script's output)",
            "  " + CardCommands.USAGE,
            "                             the memory card: pull it out, put it in, its lock switch, full or with",
            "                             room; save the settings to it or load them from a settings file",
            "  help                       this text",
            "  quit                       stop the host (as Ctrl-C or the end of the input)");

    /** The command words {@link #run} takes, for the hint at one mistyped. */
    private static final java.util.List<String> COMMANDS = java.util.List.of("press", "release", "tap", "input",
            "inputs", "outputs", "frame", "frames", "screen", "png", "get", "set", "list", "sleep", "wait", "advance",
            "echo", "card", "help", "quit", "exit");

    private final Controller controller;
    private final PrintStream out;
    private final boolean ascii;
    private final IoTerms terms;
    private final ValueNames names;
    private final ValueCommands values;
    private final CardCommands cards;
    private final Object signal = new Object();
    private boolean pending;
    /** The status the host ends with at the end of the input: the first failure's. */
    private int status = ExitStatus.OK;

    /** Whether new frames are printed ("frames on|off", --no-frames). */
    private volatile boolean framesOn;
    /**
     * Set while sleep or advance runs: the frames of that time (a new clock each minute) are not
     * printed, only the last one, once it ends.
     */
    private volatile boolean framesHeld;
    private byte[] shownFrame;
    private int shownBacklight = -1;
    private int shownLed = -1;
    private int[] shownOutputs;
    /** The changes are printed (from {@link #start} to {@link #finish}). Guarded by this. */
    private boolean printing;
    /** Wakes the print thread. */
    private final Runnable wake = () -> {
        synchronized (signal) {
            pending = true;
            signal.notifyAll();
        }
    };
    /** New frames left out while the output's reader lagged, not yet said. Guarded by this. */
    private int framesLeftOut;
    /** The console's input, once it is read: the stop counts what it holds that was not run. */
    private volatile BufferedInputStream input;
    /** Held while a line is read from the input, so that the stop never reads beside it. */
    private final java.util.concurrent.locks.ReentrantLock reading = new java.util.concurrent.locks.ReentrantLock();
    /** Set when the stop begins: from then on no line of the input is run. */
    private volatile boolean closed;
    /** The line read after the stop began, not run, or null. */
    private volatile String lineHeldBack;
    /**
     * Held while a command acts (sets, presses, prints what it read); the stop takes it as it
     * closes the input, so that a line acts whole before the stop's save or not at all, and is
     * then told as not run.
     */
    private final java.util.concurrent.locks.ReentrantLock acting = new java.util.concurrent.locks.ReentrantLock();
    /** The line whose command runs, from its read to its end, or null. Guarded by {@link #acting}. */
    private String inHand;
    /** Whether the command of {@link #inHand} acted. Guarded by {@link #acting}. */
    private boolean inHandActed;
    /** The input ended (or broke off) before the stop: nothing of it is left to be told unrun. */
    private volatile boolean inputEnded;

    HeadlessConsole(Controller controller, PrintStream out, boolean ascii, boolean frames) {
        this.controller = controller;
        this.framesOn = frames;
        this.ascii = ascii || !AsciiSpelling.outputTakesUnicode();
        // Every line the console prints keeps to ASCII then, not only the frames and the screen.
        this.out = this.ascii ? GivenText.asciiStream(out) : out;
        ValueNames listing;
        try {
            listing = ValueNames.load();
        } catch (IllegalStateException e) {
            listing = null;  // without the listing the inputs are shown without readings
        }
        names = listing;
        terms = new IoTerms(controller, names);
        values = names != null ? new ValueCommands(controller, names, this.out, this.out, false,
                ValueCommand.Words.CONSOLE) : null;
        cards = new CardCommands(controller, names, this.out,
                (condition, nanos) -> awaitCondition(condition, controller.getControllerNanos() + nanos));
    }

    /** The input ended or broke off by itself, whether the stop had begun or not. */
    private volatile boolean endedByItself;

    /** Whether the input ended or broke off by itself, not closed by the stop. */
    boolean endedByItself() {
        return endedByItself;
    }

    /**
     * Starts printing and reading commands; {@code shown} runs once the display as it is was
     * printed, before any command is read; {@code end} takes the exit status once the input ends.
     */
    void start(Runnable shown, IntConsumer end) {
        Display display = controller.getComponent(Display.class);
        Led led = controller.getComponent(Led.class);
        Output output = controller.getComponent(Output.class);
        // A frame that will not be printed wakes no printer: the display is drawn anew every second.
        if (display != null) {
            display.addChangeListener(() -> {
                if (framesOn && !framesHeld) {
                    wake.run();
                }
            });
        }
        for (var component : Arrays.asList(led, output)) {
            if (component != null) {
                component.addChangeListener(wake);
            }
        }
        if (output != null) {
            shownOutputs = new int[output.getChannelCount()];
        }
        synchronized (this) {
            printing = true;
        }
        showChanges();
        shown.run();
        daemon("zvm-console-print", this::printLoop).start();
        daemon("zvm-console-input", () -> {
            // The end of the input always ends the host, whatever failed on the way.
            int status = ExitStatus.FAILED;
            try {
                status = commandLoop(System.in);
            } finally {
                end.accept(status);
            }
        }).start();
    }

    private void printLoop() {
        for (;;) {
            boolean changed;
            synchronized (signal) {
                try {
                    // Woken by a change, or when a terminal's line of an advance's progress is due.
                    for (Advance shown = shownAdvance(); !pending && (shown == null || !shown.isDue());
                            shown = shownAdvance()) {
                        signal.wait(shown == null ? 0 : Math.max(1, (shown.due - System.nanoTime()) / 1_000_000L));
                    }
                } catch (InterruptedException e) {
                    return;
                }
                changed = pending;
                pending = false;
            }
            try {
                if (changed) {
                    showChangesSoFar();
                }
                showProgress();
            } catch (RuntimeException | Error e) {
                // The next change tries again.
            }
        }
    }

    /** How often a terminal shows how far an advance got, at most. */
    private static final long PROGRESS_NANOS = 1_000_000_000L;

    /** An advance under way. */
    private static final class Advance {
        /** The controller's time of the last tick before it, and how far it runs. */
        final long from;
        final long length;
        /** When it began, and when a terminal's next line of its progress is due (System.nanoTime). */
        final long began = System.nanoTime();
        volatile long due = began + PROGRESS_NANOS;

        Advance(long from, long length) {
            this.from = from;
            this.length = length;
        }

        boolean isDue() {
            return System.nanoTime() - due >= 0;
        }
    }

    /** The advance under way, or null: the stop says how far it got. */
    private volatile Advance advancing;

    /**
     * Both standard input and output are a terminal: a person who waits for an advance sees it go
     * on. A script or a pipe gets no such lines.
     */
    private static final boolean TERMINAL = System.console() != null;

    /** The advance whose progress the terminal shows, or null. */
    private Advance shownAdvance() {
        return TERMINAL ? advancing : null;
    }

    /** Shows how far the advance under way got, once its line is due. */
    private synchronized void showProgress() {
        Advance shown = shownAdvance();
        if (shown == null || !shown.isDue() || !printing) {
            return;
        }
        shown.due = System.nanoTime() + PROGRESS_NANOS;
        HostOutput.showProgress("Advancing: " + ran(shown));
    }

    /** How far the advance got, in words: "2 h 3 min of 1 d (8 %)". */
    private String ran(Advance advance) {
        long done = Math.max(0, Math.min(advance.length, controller.getTickNanos() - advance.from));
        return Durations.text(done) + " of " + Durations.text(advance.length) + " ("
                + (int) (100.0 * done / Math.max(1, advance.length)) + " %)";
    }

    /**
     * Prints what changed until now, and no change after it: the host's stop ends its output
     * with its own last line, however late the print thread runs.
     */
    synchronized void finish() {
        showChangesSoFar();
        tellFramesLeftOut();
        String unread = notRun();
        if (unread != null) {
            out.println(unread);
            out.flush();
        }
        printing = false;
    }

    /** Prints the display's picture as it is now, whether frames are printed or not. */
    private synchronized void printFrame() {
        Display display = controller.getComponent(Display.class);
        if (display != null) {
            printFrame(display, display.getFrame(), display.getBacklightDuty());
        }
    }

    private synchronized void printFrame(Display display, byte[] frame, int backlight) {
        long count = display.getFrameCount();
        out.println("Display " + display.getWidth() + " x " + display.getHeight() + ", frame " + count
                + (count == 0 ? " (nothing drawn yet)" : "") + ", backlight " + backlight + "%:");
        out.print(FrameText.render(display, frame, ascii));
        out.flush();
        shownFrame = frame;
        shownBacklight = backlight;
    }

    /** Prints what changed since the last call (every frame and every LED or output change). */
    private synchronized void showChanges() {
        Display display = controller.getComponent(Display.class);
        if (display != null) {
            byte[] frame = display.getFrame();
            int backlight = display.getBacklightDuty();
            boolean changed = shownFrame == null || !Arrays.equals(frame, shownFrame) || backlight != shownBacklight;
            // A frame not printed stays unshown: it prints once frames are printed again, or once
            // the output's reader takes what was printed before it.
            if (changed && framesOn && !framesHeld) {
                if (!HostOutput.roomForFrame(wake)) {
                    framesLeftOut++;
                } else {
                    tellFramesLeftOut();
                    printFrame(display, frame, backlight);
                }
            } else if (framesLeftOut > 0 && HostOutput.roomForFrame(wake)) {
                tellFramesLeftOut();
            }
        }
        Led led = controller.getComponent(Led.class);
        // Patterns that read alike (another phase of the same blinking) are not printed again.
        if (led != null && led.getLedState(0) != shownLed) {
            String before = shownLed < 0 ? "" : IoTerms.ledText(shownLed);
            shownLed = led.getLedState(0);
            if (!IoTerms.ledText(shownLed).equals(before)) {
                out.println(IoTerms.ledText(shownLed));
            }
        }
        Output output = controller.getComponent(Output.class);
        if (output != null) {
            for (int channel = 0; channel < shownOutputs.length; channel++) {
                int value = output.getOutputValue(channel);
                if (value != shownOutputs[channel]) {
                    shownOutputs[channel] = value;
                    out.println(terms.outputText(output, channel));
                }
            }
        }
        out.flush();
    }

    private synchronized void tellFramesLeftOut() {
        if (framesLeftOut > 0) {
            out.println(framesLeftOut + (framesLeftOut == 1 ? " frame was" : " frames were")
                    + " not printed: the output was not read in time.");
            framesLeftOut = 0;
        }
    }

    /** Prints what changed while the console prints the changes. */
    private synchronized void showChangesSoFar() {
        if (printing) {
            showChanges();
        }
    }

    /**
     * Runs the commands of {@code in} until its end or "quit"; the status the host then ends with, as
     * Ctrl-C ends it (what changed is saved): the first failed command's. A "wait until" that runs
     * out of time ends the commands at once, since what follows it relies on it; its status 5 is the
     * end's unless a command failed before it.
     */
    private int commandLoop(InputStream in) {
        BufferedInputStream buffered = new BufferedInputStream(in);
        input = buffered;
        UserFiles.Lines lines = new UserFiles.Lines(buffered, UserFiles.LONGEST_LINE);
        try {
            for (String line; ; ) {
                line = nextLine(lines);
                if (line == CLOSED) {
                    // The stop closed it: nothing more is read.
                    break;
                }
                if (line == null) {
                    endedByItself = true;
                    inputEnded = !closed;
                    break;
                }
                if (closed) {
                    // The stop has begun: it says what was left (finish).
                    lineHeldBack = line.trim().isEmpty() ? null : line.trim();
                    break;
                }
                String command = line.trim();
                if (command.isEmpty()) {
                    continue;
                }
                if (lines.heldOtherBytes()) {
                    // Its names would be other names; the line is shown with each such byte as \\xNN.
                    failed(ExitStatus.USAGE, command + ": the line holds bytes that are not UTF-8 text, and the"
                            + " console takes UTF-8 text only; the line was not run");
                    continue;
                }
                holding(command);
                if (!run(command)) {
                    break;
                }
                holding(null);
            }
        } catch (NotRun e) {
            // The stop began before the line acted: it is told with what was left (finish).
        } catch (IOException e) {
            // The input broke off: as its end.
            endedByItself = true;
            inputEnded = true;
        } catch (UserError e) {
            failed(e.status, e.getMessage());
        } catch (WaitRanOut e) {
            failed(ExitStatus.WAIT, e.getMessage());
        } catch (RuntimeException | Error e) {
            // The input could not be read on: as its end, and a failure.
            inputEnded = true;
            failed(ExitStatus.FAILED, "the console's input: " + fault(e, descriptorsUsedUp(e)));
        } finally {
            synchronized (this) {
                out.flush();
            }
        }
        return status;
    }

    /** The line whose command runs now (null: none), not acted yet. */
    private void holding(String line) {
        acting.lock();
        try {
            inHand = line;
            inHandActed = false;
        } finally {
            acting.unlock();
        }
    }

    /** Thrown where a command would act once the stop has begun: its line is told as not run. */
    private static final class NotRun extends RuntimeException {
        private static final long serialVersionUID = 1L;

        NotRun() {
            super(null, null, false, false);
        }
    }

    /** A command's act: what it does once whatever it waits for beforehand is there. */
    private interface Act {
        void run() throws InterruptedException;
    }

    /**
     * Runs a command's act whole, unless the stop has begun: then it throws {@link NotRun} and
     * the line is told as not run. A command that waits long acts with an empty act first
     * ({@link #begin}) and waits outside it, since the stop waits for an act under way.
     */
    private void act(Act body) throws InterruptedException {
        acting.lock();
        try {
            if (closed) {
                throw new NotRun();
            }
            inHandActed = true;
            body.run();
        } finally {
            acting.unlock();
        }
    }

    /** A command begins what may take long (a sleep, a card's answer): from now on it ran. */
    private void begin() throws InterruptedException {
        act(() -> {});
    }

    /** What {@link #nextLine} gives once the stop has begun (compared by identity). */
    @SuppressWarnings("StringOperationCanBeSimplified")
    private static final String CLOSED = new String("closed");

    /** The next line of the input, null at its end, or {@link #CLOSED} once the stop has begun. */
    private String nextLine(UserFiles.Lines lines) throws IOException {
        reading.lock();
        try {
            return closed ? CLOSED : lines.next();
        } finally {
            reading.unlock();
        }
    }

    /**
     * The stop has begun: the console runs no further line of its input, and an advance under way
     * ends at its next tick, saying how far it got (the stop runs the controller's time at the
     * PC's pace).
     */
    void closeInput() {
        boolean locked = false;
        try {
            // An act under way ends first, so that it comes before the stop's save; its own bounds
            // (a clock's write, a slow disk's picture) end it, and this one ends a stuck one's wait.
            locked = acting.tryLock(ACT_WAIT_MILLIS, java.util.concurrent.TimeUnit.MILLISECONDS);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
        try {
            closed = true;
        } finally {
            if (locked) {
                acting.unlock();
            }
        }
        Advance cut = advancing;
        if (cut != null) {
            say(String.format(Locale.ROOT, "Advanced %s in %.1f s: the host stops.", ran(cut),
                    (System.nanoTime() - cut.began) / 1e9));
        }
    }

    /**
     * The lines of the input that were not run as the stop came, or after the command that ended
     * the commands (quit, a wait that ran out), in one line (null: none was waiting). Only what is
     * already there is counted, a bounded amount: a line still on its way is not waited for, and a
     * long script is not read to its end.
     */
    private String notRun() {
        // The line in hand whose command did not act, then the one read once the stop began.
        java.util.List<String> read = new java.util.ArrayList<>();
        if (acting.tryLock()) {
            try {
                if (inHand != null && !inHandActed) {
                    read.add(inHand);
                }
            } finally {
                acting.unlock();
            }
        }
        String heldBack = lineHeldBack;
        if (heldBack != null) {
            read.add(heldBack);
        }
        ConsoleInput.Waiting none = new ConsoleInput.Waiting(0, false, null, false);
        if (inputEnded) {
            return ConsoleInput.unrunLines(read, none);
        }
        String endless = ConsoleInput.endlessInput();
        if (endless != null) {
            return endless;
        }
        try {
            // The input thread reads only while it holds the lock, and not again once closed; while
            // it waits in a read, no whole line was there.
            if (!reading.tryLock(READ_LOCK_MILLIS, java.util.concurrent.TimeUnit.MILLISECONDS)) {
                return ConsoleInput.unrunLines(read, none);
            }
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            return ConsoleInput.unrunLines(read, none);
        }
        try {
            // What the console's buffer and the input hold; before the input thread read anything
            // (or where it could not start) the lines wait in the standard input itself.
            BufferedInputStream buffered = input;
            return ConsoleInput.unrunLines(read, ConsoleInput.waiting(buffered != null ? buffered : System.in));
        } finally {
            reading.unlock();
        }
    }

    /** How long the stop waits for a line being read to end, to count what follows it. */
    private static final long READ_LOCK_MILLIS = 100;
    /** How long the stop waits for a command's act under way: longer than any act's own bound. */
    private static final long ACT_WAIT_MILLIS = 8_000;

    /** Thrown when a wait ran out of time: ends the commands. */
    private static final class WaitRanOut extends RuntimeException {
        private static final long serialVersionUID = 1L;

        WaitRanOut(String message) {
            super(message, null, false, false);
        }
    }

    private void failed(int exitStatus, String message) {
        synchronized (this) {
            out.println("Error: " + message);
            out.flush();
        }
        if (status == ExitStatus.OK) {
            status = exitStatus;
        }
    }

    /**
     * Runs one command line; false for "quit". Each command acts through {@link #act}, after what
     * it waits for beforehand (the controller's plant): once the stop has begun it does not act.
     */
    boolean run(String line) {
        // Its words are the user's: a refusal quotes them as given.
        GivenText.consoleLine(line);
        String[] words = line.split("\\s+");
        String rest = line.substring(words[0].length()).trim();
        try {
            switch (words[0].toLowerCase(Locale.ROOT)) {
                case "press":
                case "release":
                case "tap":
                    button(words);
                    break;
                case "input":
                case "inputs":
                    act(() -> input(words));
                    break;
                case "outputs":
                    act(this::outputs);
                    break;
                case "frame":
                    act(this::printFrame);
                    break;
                case "frames":
                    act(() -> frames(words));
                    break;
                case "screen":
                    act(this::screen);
                    break;
                case "png":
                    act(() -> png(rest));
                    break;
                case "get":
                    needValues();
                    act(() -> {
                        if (words.length < 2) {
                            throw new UserError(ExitStatus.USAGE, "name the values to read, for example get Language"
                                    + " Systemdatum");
                        }
                        values.getAtOnce(Arrays.asList(words).subList(1, words.length));
                    });
                    break;
                case "set":
                    needPlant();
                    act(() -> values.runReady(ValueCommand.Kind.SET, rest));
                    break;
                case "list":
                    needPlant();
                    act(() -> values.runReady(ValueCommand.Kind.LIST, rest));
                    break;
                case "sleep":
                    begin();
                    sleep(Durations.parse(rest));
                    break;
                case "wait":
                    begin();
                    waitUntil(rest);
                    break;
                case "advance":
                    begin();
                    advance(Durations.parse(rest));
                    break;
                case "echo":
                    act(() -> say(rest));
                    break;
                case "card":
                    // It acts as it begins and then waits for the controller's answer.
                    begin();
                    cards.run(words);
                    break;
                case "help":
                    act(() -> say(HELP));
                    break;
                case "quit":
                case "exit":
                    begin();
                    return false;
                default:
                    act(() -> {
                        throw new UserError(ExitStatus.USAGE, "unknown command \"" + words[0] + "\" ('help' lists them)"
                                + NearNames.hint(words[0], COMMANDS, ""));
                    });
            }
        } catch (UserError e) {
            failed(e.status, ConsoleInput.visible(line) + ": " + e.getMessage());
        } catch (IllegalArgumentException e) {
            failed(ExitStatus.USAGE, ConsoleInput.visible(line) + ": " + e.getMessage());
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            return false;
        } catch (WaitRanOut | NotRun e) {
            throw e;
        } catch (RuntimeException | Error e) {
            // A fault of the host or the JVM (out of file descriptors, a class that could not load)
            // fails this command alone: the console reads on, and its end still stops the host.
            boolean noDescriptors = descriptorsUsedUp(e);
            failed(noDescriptors ? ExitStatus.FILE : ExitStatus.FAILED, ConsoleInput.visible(line) + ": " + fault(e, noDescriptors));
        }
        return true;
    }

    /** The system's words when a process has no file descriptor left. */
    private static final String NO_DESCRIPTOR = "Too many open files";

    /**
     * Whether the fault came of the process's file descriptors being used up: its cause says so,
     * or (a JDK class that failed to read its own files says nothing of why) no file opens now.
     */
    static boolean descriptorsUsedUp(Throwable e) {
        for (Throwable cause = e; cause != null; cause = cause.getCause()) {
            if (cause.getMessage() != null && cause.getMessage().contains(NO_DESCRIPTOR)) {
                return true;
            }
        }
        try {
            FileGate.open(java.nio.file.Path.of("/dev/null"), java.nio.file.StandardOpenOption.READ).close();
            return false;
        } catch (IOException | RuntimeException probeFailed) {
            return String.valueOf(probeFailed.getMessage()).contains(NO_DESCRIPTOR);
        }
    }

    /**
     * A fault that is no user's error, in one line: what it is and what the JVM says of it
     * ({@code noDescriptors}: it came of the file descriptors being used up).
     */
    private static String fault(Throwable e, boolean noDescriptors) {
        if (noDescriptors) {
            return "too many open files: the host has used up the file descriptors its limit allows (ulimit -n);"
                    + " the command works again once some are free";
        }
        String message = e.getMessage();
        return "the host failed (" + e.getClass().getSimpleName()
                + (message == null || message.isBlank() ? "" : ": " + message.strip().replaceAll("\\s+", " ")) + ")";
    }

    private synchronized void say(String text) {
        out.println(text);
        out.flush();
    }

    /** {@link #needValues}, and the controller's plant set up, as a --set waits for it. */
    private void needPlant() throws InterruptedException {
        needValues();
        values.awaitPlant();
    }

    private void needValues() throws InterruptedException {
        if (values == null) {
            throw new UserError(ExitStatus.FAILED, "the host lacks its list of value names");
        }
        // The value commands wait until the controller has set its plant up; a held time runs for it.
        if (controller.isTimeHeld()) {
            awaitCondition(() -> controller.nativeIsPlantKnown() != 0, controller.getControllerNanos() + PLANT_WAIT_NANOS);
        }
    }

    // ---- Buttons, inputs and outputs

    private void button(String[] words) throws InterruptedException {
        Buttons buttons = controller.getComponent(Buttons.class);
        int index = words.length == 2 ? ButtonNames.parse(words[1]) : -1;
        if (index < 0 || buttons == null || index >= buttons.getButtonCount()) {
            throw new UserError(ExitStatus.USAGE, "which button? 1 to 7 or " + String.join(", ", ButtonNames.NAMES));
        }
        String verb = words[0].toLowerCase(Locale.ROOT);
        if (verb.equals("tap")) {
            // Timed by the ticks, not by this thread: however late it runs, the controller sees
            // one press of the same length. The wait only lets the next command see its effect.
            Buttons.Tap[] started = new Buttons.Tap[1];
            act(() -> started[0] = buttons.tap(index, TAP_NANOS, TAP_PAUSE_NANOS));
            Buttons.Tap tap = started[0];
            long limit = controller.getControllerNanos() + TAP_LIMIT_NANOS;
            if (!awaitCondition(tap::isOver, limit)) {
                throw new UserError(ExitStatus.FAILED, "the controller did not take the tap");
            }
            // The menus have handled the key once the kernel idles after the tap: the next command
            // sees its page even where the ticks were served in a burst (a late kernel at speed 1).
            // A held time's last tick was run to the idle already.
            if (!controller.isTimeHeld()) {
                Threading threading = controller.getThreading();
                long idles = threading.getIdleCount();
                awaitCondition(() -> threading.getIdleCount() > idles, limit);
            }
        } else {
            act(() -> buttons.setPressed(index, verb.equals("press")));
        }
    }

    private void input(String[] words) {
        Input input = controller.getComponent(Input.class);
        if (input == null) {
            throw new UserError(ExitStatus.FAILED, "this controller has no inputs");
        }
        if (words.length == 1) {
            say(terms.inputTable(input, ascii));
        } else if (words.length >= 3) {
            int channel = IoTerms.inputChannel(words[1], input.getChannelCount());
            if (channel < 0) {
                throw new UserError(ExitStatus.USAGE, "which input? S1 to S10, Ga1, Ga1.2, Ga2, Ga2.2 or IMP");
            }
            // The value and its unit, with or without blanks, as the input table prints them.
            String value = String.join(" ", Arrays.copyOfRange(words, 2, words.length));
            try {
                say(terms.setInput(input, channel, value));
            } catch (IllegalArgumentException e) {
                // As --input: a value outside the input's range is refused, a mistyped one no command.
                throw IoTerms.userError(e);
            }
        } else {
            throw new UserError(ExitStatus.USAGE, "input lists the inputs, input NAME VALUE sets one (input S1 45.0C,"
                    + " input S1 1077.9, input IMP on)");
        }
    }

    private void outputs() {
        StringBuilder text = new StringBuilder();
        Output output = controller.getComponent(Output.class);
        for (int channel = 0; output != null && channel < output.getChannelCount(); channel++) {
            text.append(terms.outputText(output, channel)).append('\n');
        }
        Led led = controller.getComponent(Led.class);
        if (led != null) {
            text.append(IoTerms.ledText(led));
        }
        say(text.toString().stripTrailing());
    }

    /** frames on|off: whether each new frame is printed. */
    private void frames(String[] words) {
        String state = words.length == 2 ? words[1].toLowerCase(Locale.ROOT) : "";
        if (!state.equals("on") && !state.equals("off")) {
            throw new UserError(ExitStatus.USAGE, "frames takes on or off (frames off prints no frames)"
                    + (words.length == 2 ? NearNames.hint(state, java.util.List.of("on", "off"), "frames ") : ""));
        }
        synchronized (this) {
            framesOn = state.equals("on");
        }
        // Turned on, the frame shown now prints at once when it is not the last one printed.
        showChangesSoFar();
        say("Frames " + (framesOn ? "on: each new frame is printed." : "off: frames are not printed ('frame' prints"
                + " the picture once)."));
    }

    /** The rest of the line names the file, blanks and all. */
    private void png(String name) {
        if (name.isEmpty()) {
            throw new UserError(ExitStatus.USAGE, "name the file, for example png display.png");
        }
        java.nio.file.Path file = UserFiles.userPath(name);
        FileWatch.userFile(file, FileWatch.Kind.PICTURE);
        UserFiles.checkWritable(file, controller.getSettings());
        DisplayImage.writePng(controller, file);
        Display display = controller.getComponent(Display.class);
        say("Display written to " + file + (display != null && display.getFrameCount() == 0
                ? " (nothing drawn yet: the picture is blank)" : ""));
    }

    private void screen() {
        say(ScreenText.render(controller, ascii));
    }

    // ---- Time

    /** Lets {@code nanos} of the controller's time pass. */
    private void sleep(long nanos) throws InterruptedException {
        if (controller.isTimeHeld()) {
            // Ended by the stop, as an advance is.
            holdingFrames(() -> controller.advance(nanos, () -> closed));
            return;
        }
        long end = controller.getControllerNanos() + nanos;
        holdingFrames(() -> awaitCondition(() -> false, end));
    }

    /** A wait of the console's that may run for a long time of the controller's. */
    private interface Wait {
        void run() throws InterruptedException;
    }

    /** Runs the wait with the frames held back; the last one prints after it. */
    private void holdingFrames(Wait wait) throws InterruptedException {
        synchronized (this) {
            framesHeld = true;
        }
        try {
            wait.run();
        } finally {
            synchronized (this) {
                framesHeld = false;
            }
            showChangesSoFar();
        }
    }

    /**
     * Waits until the condition holds or the controller's time reaches {@code end}; true when it
     * held. A held time is run meanwhile, the condition looked at after each tick.
     * What changed meanwhile is printed before it returns, so that it comes before what the
     * command prints next, not whenever the print thread gets to it.
     */
    private boolean awaitCondition(BooleanSupplier condition, long end) throws InterruptedException {
        boolean held = controller.isTimeHeld();
        int speed = Math.max(1, controller.getSpeed());
        long looked = System.nanoTime();
        for (;;) {
            if (condition.getAsBoolean()) {
                showChangesSoFar();
                return true;
            }
            // Time the process was stopped (Ctrl-Z) is not waited: the controller could not answer in it.
            long now = System.nanoTime();
            if (!held && now - looked > STOPPED_NANOS) {
                end += (now - looked - STOPPED_NANOS) * speed;
            }
            looked = now;
            long left = end - controller.getControllerNanos();
            if (left <= 0) {
                showChangesSoFar();
                return false;
            }
            if (held) {
                // The controller looks at the condition after each tick, without waking this thread.
                controller.advanceUntil(left, condition);
            } else {
                LockSupport.parkNanos(Math.max(100_000L, Math.min(POLL_NANOS, left / speed)));
            }
            if (Thread.interrupted()) {
                throw new InterruptedException();
            }
        }
    }

    /** A look at a condition this long after the one before found the process stopped meanwhile. */
    private static final long STOPPED_NANOS = 1_000_000_000L;

    private void advance(long nanos) throws InterruptedException {
        long before = System.nanoTime();
        long[] ran = {0};
        advancing = new Advance(controller.getTickNanos(), nanos);
        if (TERMINAL) {
            // The print thread waits for the progress line's time from now on.
            wake.run();
        }
        try {
            holdingFrames(() -> ran[0] = controller.advance(nanos, () -> closed));
        } finally {
            advancing = null;
        }
        if (closed) {
            // The stop said how far it got.
            return;
        }
        double seconds = (System.nanoTime() - before) / 1e9;
        long carried = controller.getCarriedNanos();
        say(String.format(Locale.ROOT, "Advanced %s in %.1f s (%.0f times real time).%s", Durations.text(ran[0]),
                seconds, seconds > 0 ? ran[0] / 1e9 / seconds : 0.0, carried == 0 ? "" : " The time runs in ticks of "
                + Durations.text(Controller.TICK_NANOS) + ": " + Durations.text(carried) + " is left for the next advance."));
    }

    private static final java.util.regex.Pattern WITHIN =
            java.util.regex.Pattern.compile("(?i)(.*?)\\s+within\\s+(\\S+)\\s*");

    private void waitUntil(String rest) throws InterruptedException {
        String text = rest;
        if (!text.toLowerCase(Locale.ROOT).startsWith("until ")) {
            String first = text.split("\\s+", 2)[0];
            throw new UserError(ExitStatus.USAGE, "write it as wait until CONDITION [within TIME]"
                    + (first.isEmpty() ? "" : NearNames.hint(first, java.util.List.of("until"), "wait ")));
        }
        text = text.substring(6).trim();
        long limit = DEFAULT_WAIT_NANOS;
        java.util.regex.Matcher within = WITHIN.matcher(text);
        if (within.matches()) {
            text = within.group(1).trim();
            limit = Durations.parse(within.group(2));
        }
        ConsoleConditions.Condition condition = ConsoleConditions.of(text, controller, terms, names, values,
                this::needValues);
        long start = controller.getControllerNanos();
        if (!awaitCondition(condition.test, start + limit)) {
            throw new WaitRanOut("wait until " + text + ": not within " + Durations.text(limit) + " ("
                    + condition.now.get() + ")");
        }
        say("wait until " + text + ": after " + Durations.text(controller.getControllerNanos() - start)
                + " (" + condition.now.get() + ")");
    }

    private static Thread daemon(String name, Runnable body) {
        Thread thread = new Thread(body, name);
        thread.setDaemon(true);
        return thread;
    }
}
