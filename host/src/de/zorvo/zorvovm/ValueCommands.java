package de.zorvo.zorvovm;

import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;

import de.zorvo.zorvovm.platform.DataDirectoryLock;
import de.zorvo.zorvovm.platform.HeldChanges;
import de.zorvo.zorvovm.platform.HostSettings;
import de.zorvo.zorvovm.platform.StartState;

/**
 * The value commands on a started controller, in the order given: read and write values by name
 * or id, list them ({@link ValueListing}), export and import the settings ({@link SettingsFiles});
 * the changes of a command line all or none, and saved before it returns. The console runs one at
 * a time.
 */
final class ValueCommands {
    private final Controller controller;
    private final ValueNames names;
    /** Set once a command wrote a setting (a refused one may have written before its fault). */
    private boolean wrote;
    /**
     * The commands change all or nothing ({@link #run}): a change that cannot be kept fails them,
     * where the console's holds for its run and says so.
     */
    private boolean allOrNothing;
    /** The note on the clock told in this command line, or null: a second time set does not repeat it. */
    private String clockNoteTold;
    /** Where the commands print; a buffer while a command runs (see {@link #run}). */
    private PrintStream out;
    private final PrintStream err;
    private final ValueTexts texts;
    private final ValueListing listing;
    private final SettingsFiles files;
    /** The words its messages name the commands in. */
    private final ValueCommand.Words words;
    /** Puts back what the command line changed beside the settings (its inputs) on a refusal. */
    private Runnable takeBack = () -> {};
    /**
     * The commands are the host's command line ({@link #asHostsLine}): they end its start, going
     * through or refused in its one step, and none runs once a stop ended it. Commands run on a
     * controller their caller started (the tests) have no start of the host's to end.
     */
    private boolean hostsLine;
    /** What that change printed: shown with the commands' output once all passed. */
    private String takenBackSaid = "";

    ValueCommands(Controller controller, ValueNames names, PrintStream out, PrintStream err, boolean partial) {
        this(controller, names, out, err, partial, ValueCommand.Words.COMMAND_LINE);
    }

    ValueCommands(Controller controller, ValueNames names, PrintStream out, PrintStream err, boolean partial,
            ValueCommand.Words words) {
        this.controller = controller;
        this.names = names;
        this.out = out;
        this.err = err;
        this.words = words;
        texts = new ValueTexts(controller, words);
        listing = new ValueListing(controller, names, texts);
        files = new SettingsFiles(controller, names, texts, words, partial);
    }

    /**
     * Checks the value names and the forms of the commands before the controller starts; throws
     * the first problem.
     */
    static void check(ValueNames names, List<ValueCommand> commands) {
        for (ValueCommand command : commands) {
            try {
                switch (command.kind) {
                    case GET:
                        names.parseReadable(command.argument);
                        break;
                    case SET:
                    case SET_RAW:
                        split(names, command, ValueCommand.Words.COMMAND_LINE);
                        break;
                    default:
                        break;
                }
            } catch (IllegalArgumentException e) {
                throw new UserError(ExitStatus.USAGE, command.written() + ": " + e.getMessage());
            }
        }
    }

    /**
     * The commands are the host's own command line, which ends its start ({@link #hostsLine});
     * {@code back} is what a refused line that changes settings puts back beside them ({@link
     * #run}): the inputs the command line set, so that its refusal changed nothing; what setting
     * them printed ({@code said}) shows only when all passed, as the commands' output after a
     * change does.
     */
    void asHostsLine(Runnable back, String said) {
        hostsLine = true;
        takeBack = back;
        takenBackSaid = said;
    }

    /** How long the commands wait at most for the controller to set its plant up. */
    private static final long PLANT_WAIT_MILLIS = 20_000;

    /**
     * Waits until the controller has set its plant up, so that the ranges that follow it
     * (collector fields, stores, the functions linked to an input) check and list as the menus
     * show them; a controller that does not get there in time is taken as it is.
     */
    void awaitPlant() throws InterruptedException {
        long end = System.nanoTime() + PLANT_WAIT_MILLIS * 1_000_000;
        while (controller.nativeIsPlantKnown() == 0 && System.nanoTime() < end) {
            Thread.sleep(10);
        }
    }

    /**
     * Runs the controller's time on until it has set its plant up, as fast as it takes its ticks:
     * the plant is set up by the control steps of its first second, which the PC's clock would
     * bring only a second after the start. The commands then read and set what they would have
     * after that wait, and the host that ends after them does not wait for it. A controller that
     * does not get there within the time is taken as it is.
     */
    private void runToPlant() throws InterruptedException {
        if (controller.nativeIsPlantKnown() == 0) {
            // At the PC's pace the clock stays with the PC's, so that the commands read its time;
            // a held time moves its clock by the steps it runs, as an advance does.
            de.zorvo.zorvovm.platform.Rtc rtc = controller.isTimeHeld() ? null
                    : controller.getComponent(de.zorvo.zorvovm.platform.Rtc.class);
            if (rtc != null) {
                rtc.setPcPace(true);
            }
            try {
                // A stop meanwhile ends the wait: no command runs once it began.
                controller.advanceUntil(PLANT_WAIT_MILLIS * 1_000_000,
                        () -> controller.nativeIsPlantKnown() != 0 || StartState.ended());
            } finally {
                if (rtc != null) {
                    rtc.setPcPace(false);
                }
            }
        }
    }

    /**
     * Runs the commands in order, the ones that load presets first of the changes
     * ({@link #presetsFirst}). The commands that change settings (--set, --set-raw, --import)
     * change all or nothing: they are carried out in order with every check, and when one is
     * refused the settings go back to what they were before the first of them; otherwise they
     * are saved once, at the end. What the commands print shows only when they all passed
     * (of a failed run, the output of the reading commands before the first change).
     */
    int run(List<ValueCommand> given) throws InterruptedException {
        clockNoteTold = null;
        List<ValueCommand> commands = presetsFirst(given);
        runToPlant();
        unlessStopped();
        boolean changing = commands.stream().anyMatch(c -> c.kind.changes);
        if (changing) {
            // Told before anything is set: a change that cannot be kept is no change.
            String notKept = new SaveMonitor(controller).whyNotKept();
            if (notKept != null) {
                ValueCommand first = commands.stream().filter(c -> c.kind.changes).findFirst().get();
                takeBack.run();
                refuse(() -> Refusal.report(err, new UserError(ExitStatus.FAILED, first.written()
                        + ": nothing can be kept in this run: " + notKept), true));
                return ExitStatus.FAILED;
            }
        }
        // Told here unless the refusal above told it.
        String readOnly = new SaveMonitor(controller).readOnlyNote();
        if (readOnly != null) {
            tell(() -> out.println(readOnly));
        }
        // The clock is one of the settings a line changes all or nothing: a time set before a
        // refusal is taken back with them.
        de.zorvo.zorvovm.platform.Rtc rtc = controller.getComponent(de.zorvo.zorvovm.platform.Rtc.class);
        de.zorvo.zorvovm.platform.Rtc.Kept clock = null;
        if (changing) {
            controller.nativeKeepSettings(false);
            clock = rtc != null ? rtc.keep() : null;
        }
        long clockSetsBefore = rtc != null ? rtc.getSetCount() : 0;
        allOrNothing = true;
        if (rtc != null) {
            // A time set the data directory does not take fails its command, which tells why.
            rtc.setNotKeptTold(false);
        }
        try {
            return runInOrder(commands, rtc, clock, clockSetsBefore);
        } finally {
            allOrNothing = false;
            if (rtc != null) {
                rtc.setNotKeptTold(true);
            }
        }
    }

    /**
     * The commands in the order they run: the ones that load presets over the settings (a --set
     * of Schema, an --import) first of the changes, in their order, and the other commands after
     * them in theirs; so a value a line sets is not set back by a preset loaded later in it. The
     * reads before the first change stay before it, and read the settings as they were.
     */
    private List<ValueCommand> presetsFirst(List<ValueCommand> commands) {
        int first = 0;
        while (first < commands.size() && !commands.get(first).kind.changes) {
            first++;
        }
        List<ValueCommand> ordered = new ArrayList<>(commands.subList(0, first));
        List<ValueCommand> rest = new ArrayList<>();
        for (ValueCommand command : commands.subList(first, commands.size())) {
            (loadsPresets(command) ? ordered : rest).add(command);
        }
        ordered.addAll(rest);
        return ordered;
    }

    /** Whether the command loads presets over the settings: an --import, or a --set of Schema. */
    private boolean loadsPresets(ValueCommand command) {
        if (command.kind == ValueCommand.Kind.IMPORT) {
            return true;
        }
        if (command.kind != ValueCommand.Kind.SET) {
            return false;
        }
        try {
            return ((ValueNames.Request) split(names, command, words)[0]).entry.name.equals(ValueListing.PRESET_VALUE);
        } catch (IllegalArgumentException e) {
            // Refused when it runs.
            return false;
        }
    }

    /** A setting a command of the line printed, to be kept as printed. */
    private static final class Printed {
        final ValueCommand command;
        /** The setting written: the value itself, not an alias of it, and its word of a block. */
        final String key;
        /** Its name as the command gave it. */
        final String name;
        /** The value whose texts it is shown in, or -1 for a raw number. */
        final int textId;
        /** The words read back (the value itself, an alias's target: a unit chosen later moves no alias). */
        final int[] words;
        final int[] values;

        Printed(ValueCommand command, String key, String name, int textId, int[] words, int[] values) {
            this.command = command;
            this.key = key;
            this.name = name;
            this.textId = textId;
            this.words = words;
            this.values = values;
        }

        /** A value of it as the command printed it. */
        String text(ValueTexts texts, int value) {
            return textId < 0 ? String.valueOf(value) : texts.text(textId, value);
        }

        /** That, with its raw number. */
        String withRaw(ValueTexts texts, int value) {
            return textId < 0 ? value + " (raw)" : text(texts, value) + " [raw " + value + "]";
        }
    }

    /** The setting the last --set or --set-raw printed, when it is one kept as printed; else null. */
    private Printed lastPrinted;

    /**
     * Refuses the line when a command set back a setting that an earlier command of it printed
     * (a preset an earlier --set of Schema loaded, a rule of the controller), naming both: the
     * line would have printed and saved a value the next start does not read.
     */
    private void refuseUndone(List<Printed> printed, ValueCommand later) {
        for (Printed earlier : printed) {
            int[] now = controller.getValues(earlier.words);
            if (!java.util.Arrays.equals(now, earlier.values)) {
                throw new UserError(ExitStatus.REFUSED, earlier.name + " = " + earlier.text(texts, earlier.values[0])
                        + " would not be kept: " + later.written() + " after it sets " + earlier.name + " to "
                        + earlier.withRaw(texts, now[0]) + "; give the two in separate lines")
                        .about(earlier.command.written());
            }
        }
    }

    /** {@link #run} once it may set: the clock as it stood before, to be put back on a refusal. */
    private int runInOrder(List<ValueCommand> commands, de.zorvo.zorvovm.platform.Rtc rtc,
            de.zorvo.zorvovm.platform.Rtc.Kept clock, long clockSetsBefore) throws InterruptedException {
        PrintStream shown = out;
        // What the line says is told in the step that goes through (or, of a line that only reads,
        // in the one that gives its answers): a stop before tells no value that is not kept. Of a
        // refused line, what its reads before its first change said is told with the refusal.
        StringBuilder held = new StringBuilder(takenBackSaid);
        StringBuilder readsBefore = new StringBuilder();
        boolean toSave = false;
        boolean changed = false;
        // A refusal of a line that would change settings says that none did, whether or not one
        // before it was written and taken back.
        boolean changing = commands.stream().anyMatch(c -> c.kind.changes);
        UserError failure = null;
        List<Printed> printed = new ArrayList<>();
        for (ValueCommand command : commands) {
            unlessStopped();
            java.io.ByteArrayOutputStream buffer = new java.io.ByteArrayOutputStream();
            out = new PrintStream(buffer, true, StandardCharsets.UTF_8);
            lastPrinted = null;
            try {
                switch (command.kind) {
                    case GET:
                        get(names.parseReadable(command.argument, words));
                        break;
                    case LIST:
                        listing.list(command.argument, out);
                        break;
                    case SET:
                        toSave |= set(command);
                        break;
                    case SET_RAW:
                        toSave |= setRaw(command);
                        break;
                    case EXPORT:
                        out.println(files.export(command));
                        break;
                    case IMPORT:
                        out.println(files.importFrom(command, () -> wrote = true));
                        toSave = true;
                        break;
                }
                if (command.kind.changes) {
                    if (lastPrinted != null) {
                        // A setting set again is kept as set last.
                        String key = lastPrinted.key;
                        printed.removeIf(p -> p.key.equals(key));
                    }
                    refuseUndone(printed, command);
                    if (lastPrinted != null) {
                        printed.add(lastPrinted);
                    }
                }
            } catch (UserError e) {
                failure = e.about(command.written());
            } catch (IllegalArgumentException e) {
                failure = new UserError(ExitStatus.USAGE, e.getMessage()).about(command.written());
            } finally {
                out.flush();
                out = shown;
            }
            String text = buffer.toString(StandardCharsets.UTF_8);
            changed |= wrote;
            if (failure != null) {
                break;
            }
            if (!changed && !command.kind.changes) {
                readsBefore.append(text);
            }
            if (hostsLine || changed || held.length() > 0) {
                held.append(text);
            } else {
                shown.print(text);
            }
        }
        if (failure != null) {
            if (changed) {
                controller.nativeKeepSettings(true);
            }
            if (clock != null && rtc.getSetCount() != clockSetsBefore) {
                // Back to the offset it had; the controller reads it within its next second.
                rtc.restore(clock);
            }
            if (changing) {
                takeBack.run();
            }
            // The settings as they were are stored at once, as a good line's are: the stop then
            // finds nothing left to write.
            SaveMonitor.SaveResult back = changed ? new SaveMonitor(controller).awaitSaved() : null;
            boolean backLost = back != null && !back.saved && !back.toldAtStart;
            UserError refused = failure;
            refuse(() -> {
                if (hostsLine) {
                    shown.print(readsBefore);
                }
                Refusal.report(err, refused, changing);
                if (backLost && !back.toldElsewhere) {
                    // That save is told as any other: it failed, whatever the refusal was.
                    err.println("Error: " + back.toldBack());
                }
            });
            if (backLost) {
                SaveMonitor.failureTold();
                return ExitStatus.FAILED;
            }
            return failure.status;
        }
        boolean through = goThrough(held.toString(), shown);
        int exports = tellFailedExports();
        if (toSave) {
            SaveMonitor.tellSaving(out);
        }
        // What the line held for a directory in use: the first part of its save.
        de.zorvo.zorvovm.platform.Storage storage = controller.getComponent(de.zorvo.zorvovm.platform.Storage.class);
        String released = through && storage != null ? storage.releaseHeldWrites() : null;
        if (released != null) {
            out.println(released);
        }
        if (toSave) {
            // Every settings block is saved and read back, whichever the values were in (values
            // written raw included, which are not reported to the storage).
            SaveMonitor.SaveResult result = new SaveMonitor(controller).awaitSaved();
            if (!result.saved) {
                if (!result.toldElsewhere) {
                    err.println("Error: " + result.told(""));
                }
                SaveMonitor.failureTold();
                return ExitStatus.FAILED;
            }
            out.println("The settings are saved.");
        }
        String unread = new SaveMonitor(controller).unreadStorage();
        if (unread != null) {
            err.println("Error: " + Refusal.sentence(unread));
            return ExitStatus.FAILED;
        }
        return exports;
    }

    /**
     * The line went through its commands: what its run held for a new directory's areas is
     * written first (a stop meanwhile takes it all back, and no area is made further), then, in
     * one step that a stop waits for, what it held is kept from now on and what its commands said
     * is told; what it held for a directory in use is written after that (by the caller), as the
     * first part of its save (or of the stop's). {@link HeldChanges.Stopped} when a stop ended the
     * start first. A line that only reads keeps nothing and never goes through: it gives its
     * answers in one step (its exports' files take their names, what its commands said is told),
     * makes no area and lets nothing out (false).
     */
    private boolean goThrough(String said, PrintStream shown) {
        if (hostsLine && StartState.hold() == StartState.Hold.READ) {
            atTheStart(() -> {
                HeldChanges.giveHeldFiles();
                shown.print(withoutFailedExports(said));
            }, StartState::answer);
            return false;
        }
        de.zorvo.zorvovm.platform.Storage storage = controller.getComponent(de.zorvo.zorvovm.platform.Storage.class);
        de.zorvo.zorvovm.platform.Input input = controller.getComponent(de.zorvo.zorvovm.platform.Input.class);
        String made = storage != null ? storage.writeHeldIntoNewAreas() : null;
        Runnable step = () -> {
            HeldChanges.goThroughInStep();
            if (input != null) {
                input.keepHeld();
            }
            if (made != null) {
                shown.println(made);
            }
            shown.print(withoutFailedExports(said));
        };
        atTheStart(step, StartState::goThrough);
        return true;
    }

    /** What the line said, but the line of an export whose file did not take it as it went through. */
    private String withoutFailedExports(String said) {
        for (SettingsFiles.HeldExport failed : files.failedExports()) {
            said = said.replace(failed.done + System.lineSeparator(), "");
        }
        return said;
    }

    /**
     * The exports whose file did not take its new content as the line went through, each told in
     * its Error: line (the settings the line changed are kept all the same); their status, or OK.
     */
    private int tellFailedExports() {
        int status = ExitStatus.OK;
        for (SettingsFiles.HeldExport failed : files.failedExports()) {
            err.println("Error: " + failed.command.written() + ": " + failed.failure);
            status = ExitStatus.FILE;
        }
        return status;
    }

    /**
     * Runs a step of the line at its start through the start's gate ({@code gate}: the step that
     * goes through, a refusal, a line told before it went through): {@link HeldChanges.Stopped}
     * where a stop ended the start first, which tells its end instead; nothing more of the line
     * is told or run then. Commands on a controller their caller started just run it.
     */
    private void atTheStart(Runnable step, java.util.function.Predicate<Runnable> gate) {
        if (!hostsLine) {
            step.run();
        } else if (!gate.test(step)) {
            throw new HeldChanges.Stopped();
        }
    }

    /** Tells what the line says before it went through (a read before its first change). */
    private void tell(Runnable told) {
        atTheStart(told, StartState::unlessEnded);
    }

    /** Tells the line's refusal, which ends its start unkept. */
    private void refuse(Runnable tell) {
        atTheStart(tell, StartState::refused);
    }

    /** A stop that began before the line went through ended its start: no further command runs. */
    private void unlessStopped() {
        if (hostsLine && StartState.ended()) {
            throw new HeldChanges.Stopped();
        }
    }

    // ---- One command at a time (the console)

    /** Runs one value command given as its option's argument; true when a setting was written. */
    boolean runOne(ValueCommand.Kind kind, String argument) {
        // As --set does: until the plant is set up the ranges that follow it are empty (a store's
        // priority takes 1 .. 0), and a console's first line would be refused by them.
        try {
            awaitPlant();
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
        return runReady(kind, argument);
    }

    /** {@link #runOne} once the plant is set up (or was waited for): it waits for nothing more. */
    boolean runReady(ValueCommand.Kind kind, String argument) {
        clockNoteTold = null;
        try {
            switch (kind) {
                case GET:
                    get(names.parseReadable(argument, words));
                    return false;
                case LIST:
                    listing.list(argument, out);
                    return false;
                case SET:
                    return set(new ValueCommand(kind, argument));
                default:
                    throw new IllegalArgumentException("not a console command: " + kind.option);
            }
        } catch (IllegalArgumentException e) {
            throw new UserError(ExitStatus.USAGE, e.getMessage());
        }
    }

    /** The value's text now, as get prints it. */
    String textNow(int id) {
        return texts.textNow(id);
    }

    /** The raw value of a text as --set reads it for the value; throws UserError. */
    int valueOf(ValueNames.Entry entry, String text) {
        return texts.parseUserValue(entry, controller.describe(entry.id, 0), text);
    }

    // ---- Reading

    private void get(ValueNames.Request request) {
        show(request, controller.getValues(request.requestWords()));
    }

    /** Several values read at one moment (one call), printed as --get prints each. */
    void getAtOnce(List<String> references) {
        List<ValueNames.Request> requests = new ArrayList<>();
        int requestWords = 0;
        for (String reference : references) {
            try {
                requests.add(names.parseReadable(reference, words));
            } catch (IllegalArgumentException e) {
                throw new UserError(ExitStatus.USAGE, e.getMessage());
            }
            requestWords += requests.get(requests.size() - 1).requestWords().length;
        }
        int[] all = new int[requestWords];
        int at = 0;
        for (ValueNames.Request request : requests) {
            for (int word : request.requestWords()) {
                all[at++] = word;
            }
        }
        int[] values = controller.getValues(all);
        at = 0;
        for (ValueNames.Request request : requests) {
            int count = request.requestWords().length;
            show(request, java.util.Arrays.copyOfRange(values, at, at + count));
            at += count;
        }
    }

    /** What a computed value reads while its object is missing; it prints "---". */
    private static final int NO_VALUE = 0xDEADDEAD;

    /** The raw number beside a value's text, or that a computed value has none now. */
    private static String rawNote(ValueNames.Entry entry, int value) {
        return entry.type.equals("comp") && value == NO_VALUE ? "[no value]" : "[raw " + value + "]";
    }

    private void show(ValueNames.Request request, int[] values) {
        ValueNames.Entry entry = request.entry;
        if (request.word >= 0) {
            out.println(entry.name + ":" + request.word + " = " + values[0] + String.format(" (0x%08X)", values[0]));
        } else if (entry.blockLength() == 0) {
            out.println(entry.name + " = " + texts.text(entry.id, values[0]) + "   " + rawNote(entry, values[0]));
        } else {
            byte[] bytes = new byte[entry.blockLength()];
            for (int i = 0; i < bytes.length; i++) {
                bytes[i] = (byte) (values[i / 4] >> (8 * (i % 4)));
            }
            StringBuilder line = new StringBuilder(entry.name).append(" =");
            if (entry.isText()) {
                int end = 0;
                while (end < bytes.length && bytes[end] != 0) {
                    end++;
                }
                line.append(" \"").append(new String(bytes, 0, end, StandardCharsets.UTF_8)).append("\"   [raw");
            } else {
                line.append(" [raw");
            }
            for (byte b : bytes) {
                line.append(String.format(" %02x", b & 0xFF));
            }
            out.println(line.append(']'));
        }
    }

    // ---- Writing

    /** NAME=VALUE taken apart; the value's text is read once the controller runs. */
    private static Object[] split(ValueNames names, ValueCommand command, ValueCommand.Words words) {
        String text = command.argument;
        int equals = text.indexOf('=');
        if (equals < 0) {
            throw new IllegalArgumentException("needs NAME=VALUE");
        }
        if (text.substring(0, equals).isBlank()) {
            throw new IllegalArgumentException("no value named before \"=\" (" + words.list()
                    + " PATTERN lists the names)");
        }
        ValueNames.Request request = names.parse(text.substring(0, equals), words);
        String value = text.substring(equals + 1).trim();
        if (value.isEmpty()) {
            throw new IllegalArgumentException("no value after \"=\"");
        }
        if (command.kind == ValueCommand.Kind.SET_RAW) {
            if (request.entry.blockLength() > 0 && request.word < 0) {
                throw new IllegalArgumentException(request.entry.name + " is written a 4-byte word at a time: "
                        + request.entry.name + ":WORD=N");
            }
            ValueTexts.parseRaw(value);
        } else if (request.word >= 0 || request.entry.blockLength() > 0) {
            throw new IllegalArgumentException(request.entry.name + " is a block of bytes" + words.blockWrite());
        }
        return new Object[] {request, value};
    }

    /** A checked write; true when a setting was written that must be saved. */
    private boolean set(ValueCommand command) {
        Object[] parsed = split(names, command, words);
        ValueNames.Request request = (ValueNames.Request) parsed[0];
        ValueNames.Entry entry = request.entry;
        String text = (String) parsed[1];
        ValueInfo info = controller.describe(entry.id, 0);
        refuseReadOnly(entry, info);
        int value = texts.parseUserValue(entry, info, text);
        de.zorvo.zorvovm.platform.Rtc rtc = controller.getComponent(de.zorvo.zorvovm.platform.Rtc.class);
        long clockSets = rtc != null ? rtc.getSetCount() : 0;
        int status = controller.nativeSetValueChecked(entry.id, value);
        wrote |= status == 0 || status == -12;
        ValueInfo target = info.isAlias() ? controller.describe(info.target, 0) : info;
        if (status == -12 && target.kept != ValueInfo.Kept.VOLATILE) {
            throw new UserError(ExitStatus.REFUSED, text + " for " + entry.name + " was not kept: "
                    + whyNotKept(entry, value));
        }
        if (status != 0 && status != -12) {
            throw texts.refusal(entry, text, status, value);
        }
        // The command line refuses a run that can keep nothing before it sets anything; the console
        // sets the value for its run and says so, as its input command does.
        String notKept = new SaveMonitor(controller).whyNotKept() != null
                ? "   (for this run: not kept for the next start)" : "";
        String note;
        if (CLOCK_VALUES.contains(entry.name)) {
            String clock = clockNote(rtc, clockSets);
            note = clock.equals(clockNoteTold) ? "" : "   " + clock;
            clockNoteTold = clock;
            if (allOrNothing && rtc != null && !rtc.isKept()) {
                throw new UserError(ExitStatus.FAILED, "the time set cannot be kept: " + rtc.whyNotKept());
            }
        } else if (target.kept == ValueInfo.Kept.CARRIED) {
            // It reads 0 again: what was entered is shown.
            out.println(entry.name + " = " + texts.text(entry.id, value) + "   [raw " + value
                    + "]   (carried into the meter's totals)" + notKept);
            return true;
        } else if (target.kept == ValueInfo.Kept.VOLATILE) {
            note = "   (a reading of the running controller: not stored, it lasts until the next start"
                    + (status == -12 ? "; the controller changed it at once" : "") + ")";
        } else {
            note = target.kept == ValueInfo.Kept.NOWHERE ? "   (not stored)" : notKept;
        }
        // Read after the clock was written: the value as the controller holds it then.
        int now = controller.getValues(new int[] {entry.id})[0];
        out.println(entry.name + " = " + texts.text(entry.id, now) + "   " + rawNote(entry, now) + note);
        if (target.kept == ValueInfo.Kept.SETTINGS && !CLOCK_VALUES.contains(entry.name)) {
            int id = info.isAlias() ? info.target : entry.id;
            lastPrinted = new Printed(command, id + ":-1", entry.name, id, new int[] {id},
                    controller.getValues(new int[] {id}));
        }
        return target.kept == ValueInfo.Kept.SETTINGS || target.kept == ValueInfo.Kept.STORED;
    }

    /** The values that set the controller's clock. */
    private static final java.util.Set<String> CLOCK_VALUES = java.util.Set.of("Systemzeit", "Systemdatum");

    /** How long the controller may take to write its clock after a change. */
    private static final long CLOCK_WRITE_MILLIS = 5_000;

    /**
     * Waits until the controller wrote its clock (its next pass does) and says what happens to
     * the time set.
     */
    private static String clockNote(de.zorvo.zorvovm.platform.Rtc rtc, long sets) {
        if (rtc == null) {
            return "(this host has no clock)";
        }
        long end = System.nanoTime() + CLOCK_WRITE_MILLIS * 1_000_000L;
        while (rtc.getSetCount() == sets && System.nanoTime() - end < 0) {
            java.util.concurrent.locks.LockSupport.parkNanos(5_000_000L);
        }
        if (rtc.getSetCount() == sets) {
            return "(the controller has not written its clock yet)";
        }
        if (DataDirectoryLock.readOnlyReason() != null) {
            return "(the controller's clock is set for this run only: the data directory is read-only, so a restart"
                    + " goes on from the clock kept before)";
        }
        if (!rtc.isKept()) {
            return "(the controller's clock is set for this run; the data directory did not take it, so a restart"
                    + " goes on from it only once it is kept)";
        }
        return "(the controller's clock is set: it goes on from this time, also after a restart, as the data"
                + " directory keeps its difference to the PC's clock in clock-offset; delete that file while"
                + " the host is stopped to return to the PC's time)";
    }

    /** Why the controller did not keep a value as written, and what it kept. */
    private String whyNotKept(ValueNames.Entry entry, int written) {
        int kept = controller.getValues(new int[] {entry.id})[0];
        String keptText = texts.text(entry.id, kept);
        int article = controller.getSettings().getArticleNumber();
        if (entry.name.equals("Solar_SystemId")
                && (article == HostSettings.DEFAULT_ARTICLE_NUMBER || article == VARIANT_ARTICLE)) {
            return "with article " + article + " the edition's presets keep no solar scheme and set "
                    + entry.name + " back to " + keptText + "; with this article the plant is chosen by "
                    + ValueListing.PRESET_VALUE + " (its presets " + ValueListing.presets(controller, names)
                    + "), a solar scheme with another article" + words.article();
        }
        if (entry.name.equals("Bedienercode") && kept == 0 && written != 0) {
            return "it is none of the operator codes, so the controller keeps " + keptText;
        }
        return "the controller's rules for " + entry.name + " changed it at once to " + keptText + " [raw " + kept + "]";
    }

    /** The second article number of the variant presets. */
    private static final int VARIANT_ARTICLE = 10386250;

    private void refuseReadOnly(ValueNames.Entry entry, ValueInfo info) {
        int status = info.isComputed() ? -2 : info.isGroup() ? -3 : 0;
        if (status == 0 && !info.isAlias() && info.min == info.max && info.nominalMin == info.nominalMax) {
            status = -5;
        }
        if (status != 0) {
            throw new UserError(ExitStatus.REFUSED, ValueInfo.refusal(entry.name, status, words));
        }
    }

    /** A raw write (--set-raw); true when a setting was written. */
    private boolean setRaw(ValueCommand command) {
        Object[] parsed = split(names, command, words);
        ValueNames.Request request = (ValueNames.Request) parsed[0];
        int value = ValueTexts.parseRaw((String) parsed[1]);
        int status = controller.nativeCheckRawWrite(request.entry.id, value);
        if (status != 0) {
            throw new UserError(ExitStatus.REFUSED, ValueInfo.refusal(request.entry.name, status, words));
        }
        wrote = true;
        ValueInfo info = controller.describe(request.entry.id, 0);
        controller.setValues(request.requestWords(), new int[] {value});
        int[] back = controller.getValues(request.requestWords());
        String name = request.entry.name + (request.word >= 0 ? ":" + request.word : "");
        out.println(name + " = " + back[0] + " (raw; no change routines ran)"
                + (info.kept == ValueInfo.Kept.VOLATILE ? "   (volatile: not stored)" : ""));
        if (info.kept == ValueInfo.Kept.SETTINGS) {
            lastPrinted = new Printed(command, request.entry.id + ":" + request.word, name, -1, request.requestWords(),
                    back);
        }
        return info.kept == ValueInfo.Kept.SETTINGS;
    }
}
