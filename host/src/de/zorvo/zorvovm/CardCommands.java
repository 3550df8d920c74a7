package de.zorvo.zorvovm;

import de.zorvo.zorvovm.platform.File;

import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.Set;
import java.util.function.BooleanSupplier;
import java.util.function.Predicate;

/**
 * The console's memory-card commands: a person inserts, pulls, write-protects or fills the card (the
 * host's {@link File}), and asks the controller to save its settings to the card or load them from a
 * settings file, as the card's menu lines do. Each command waits until the controller's card task
 * (once a second of the controller's time) shows what happened and prints it.
 */
final class CardCommands {
    static final String USAGE = "card [insert|pull|protect|unprotect|full|room|save|load NAME]";
    /** The words after "card", as {@link #USAGE} lists them. */
    private static final List<String> COMMANDS = List.of("insert", "pull", "protect", "unprotect", "full", "room",
            "save", "load");

    /** The controller's status bits in the order {@link #status} reads them. */
    private static final String[] STATUS = {"SDKarte_Status_KeineKarte", "SDKarte_Status_KarteVorhanden",
        "SDKarte_Status_Schreibfehler", "SDKarte_Status_KarteVoll", "SDKarte_Status_KarteSchreibgeschuetzt",
        "SDKarte_Status_KarteEntfernen", "SDKarte_Status_Restzeit"};
    private static final int NONE = 0;
    private static final int PRESENT = 1;
    private static final int WRITE_ERROR = 2;
    private static final int FULL = 3;
    private static final int PROTECTED = 4;
    private static final int REMOVE = 5;
    private static final int DAYS_LEFT = 6;
    private static final int UNKNOWN_DAYS = 65535;
    private static final int FILE_LIST_LENGTH = 10;
    private static final int NAME_BYTES = 32;
    /** How long a command waits for the controller's answer, in the controller's time. */
    private static final long WAIT_NANOS = 6_000_000_000L;
    /**
     * How long the save of loaded settings may take in a held controller time (a running one is
     * waited for while the storage writes): a storage that cannot be written fails within seconds.
     */
    private static final long SAVE_TIMEOUT_MILLIS = 30_000;

    /** Waits in the controller's time until a condition holds or the time is up; true when it held. */
    interface Waiter {
        boolean await(BooleanSupplier condition, long nanos) throws InterruptedException;
    }

    private final Controller controller;
    private final ValueNames names;
    private final PrintStream out;
    private final Waiter waiter;

    CardCommands(Controller controller, ValueNames names, PrintStream out, Waiter waiter) {
        this.controller = controller;
        this.names = names;
        this.out = out;
        this.waiter = waiter;
    }

    /** Whether a word after "card" is one of its commands. */
    static boolean isCommand(String word) {
        return COMMANDS.contains(word);
    }

    /** Runs {@code card ...}; words[0] is "card". */
    void run(String[] words) throws InterruptedException {
        String command = words.length > 1 ? words[1] : "";
        if (!command.isEmpty() && !isCommand(command)) {
            throw new UserError(ExitStatus.USAGE, "unknown card command \"" + command + "\" (" + USAGE + ")"
                    + NearNames.hint(command, COMMANDS, "card "));
        }
        File card = controller.getComponent(File.class);
        if (card == null || names == null) {
            throw new UserError(ExitStatus.FAILED, "this controller has no memory card");
        }
        if (words.length > (command.equals("load") ? 3 : 2)) {
            throw new IllegalArgumentException("usage: " + USAGE);
        }
        int bits = card.getState();
        switch (command) {
            case "":
                out.println(hostText(card));
                out.println("The controller shows: " + statusText(status(), listed(), trouble(card),
                        card.getMountFailure()));
                listFiles(trouble(card));
                return;
            case "insert":
                card.setState(bits | File.STATE_INSERTED);
                // Mounted once the controller lists the card's settings files (or finds it protected, or
                // full: then something in the place of its folder leaves no next name).
                report(card, s -> s[PRESENT] != 0
                        && (s[PROTECTED] != 0 || s[FULL] != 0 || !text("SDKarte_Settings_FileNameNext").isEmpty()));
                return;
            case "pull":
                card.setState(bits & ~File.STATE_INSERTED);
                report(card, s -> s[NONE] != 0);
                return;
            case "protect":
                card.setState(bits | File.STATE_WRITE_PROTECTED);
                report(card, s -> (bits & File.STATE_INSERTED) == 0 || s[PROTECTED] != 0);
                return;
            case "unprotect":
                card.setState(bits & ~File.STATE_WRITE_PROTECTED);
                report(card, s -> (bits & File.STATE_INSERTED) == 0 || s[PROTECTED] == 0);
                return;
            case "full":
                card.setFull(true);
                report(card, s -> s[PRESENT] == 0 || s[PROTECTED] != 0 || s[FULL] != 0);
                return;
            case "room":
                card.setFull(false);
                report(card, s -> s[PRESENT] == 0 || s[PROTECTED] != 0 || s[FULL] == 0);
                return;
            case "save":
                request(card, "SDKarte_Anfrage_SchreibeEinstellwerte", null);
                return;
            case "load":
                if (words.length != 3) {
                    throw new IllegalArgumentException("which settings file? card load NAME (card lists them)");
                }
                if (words[2].chars().anyMatch(c -> c < 0x20 || c == 0x7F)) {
                    throw new UserError(ExitStatus.USAGE, "a settings file's name holds no control characters");
                }
                GivenText.name(words[2]);
                request(card, "SDKarte_Anfrage_LeseEinstellwerte", words[2]);
                return;
            default:
                throw new IllegalStateException("a card command without its case: " + command);
        }
    }

    private static String hostText(File card) {
        int bits = card.getState();
        if ((bits & File.STATE_INSERTED) == 0) {
            return "Card: pulled out" + ((bits & File.STATE_WRITE_PROTECTED) != 0 ? " (its lock switch on)" : "")
                    + "; the card's files are in " + card.getRoot();
        }
        String problem = card.folderProblem();
        if (problem != null) {
            return "Card: inserted, but it cannot be read: " + problem + " (the card's files are kept in a folder"
                    + " there)";
        }
        String failed = card.getWriteFailure();
        return "Card: inserted" + ((bits & File.STATE_WRITE_PROTECTED) != 0 ? ", write-protected" : "")
                + (card.isFull() ? ", full" : "") + "; its files are in " + card.getRoot()
                + (failed != null ? "; its last write failed: " + failed : "");
    }

    /** Why the controller may not use the card it has in, or null (also for a card pulled out). */
    private static String trouble(File card) {
        return (card.getState() & File.STATE_INSERTED) != 0 ? card.getTrouble() : null;
    }

    /**
     * Waits until the controller shows the change (or a few seconds), once its card task has
     * looked at the card at all, then prints what it shows.
     */
    private void report(File card, Predicate<int[]> shown) throws InterruptedException {
        out.println(hostText(card));
        int[][] status = {status()};
        waiter.await(() -> looked(status[0] = status()) && shown.test(status[0]), WAIT_NANOS);
        out.println("The controller shows: " + statusText(status[0], listed(), trouble(card), card.getMountFailure()));
    }

    private int id(String name) {
        ValueNames.Entry entry = names.byName(name);
        if (entry == null) {
            throw new IllegalArgumentException("the value listing lacks " + name);
        }
        return entry.id;
    }

    private int[] status() {
        int[] ids = new int[STATUS.length];
        for (int i = 0; i < ids.length; i++) {
            ids[i] = id(STATUS[i]);
        }
        return controller.getValues(ids);
    }

    /**
     * Whether the controller lists the card's settings files: a card it mounted names the next
     * file, or files when every number is in use.
     */
    private boolean listed() {
        return !text("SDKarte_Settings_FileNameNext").isEmpty() || !text("SDKarte_Settings_FileName1").isEmpty();
    }

    /**
     * What the controller shows of the card. Until its card task first looks (once a second) it
     * shows nothing. A card it is still mounting (just put in, or looked at anew after it failed)
     * is shown as present as a ready one is; only a ready one lists its files. One it keeps failing
     * on (trouble: what failed since its last mount) is shown as present as well, and as no card
     * between its mounts: it is told as the card it cannot use. A card it let go of is to be pulled
     * out: after its mount failed (mountFailure), or as it was asked to.
     */
    static String statusText(int[] s, boolean listed, String trouble, String mountFailure) {
        String text;
        if (!looked(s)) {
            text = "nothing yet (its card task has not looked at the card; it looks once a second)";
        } else if (s[REMOVE] != 0) {
            text = "the card may be pulled out" + (mountFailure != null
                    ? " (the controller let go of it after it failed: " + mountFailure + ")" : "");
        } else if (trouble != null && (s[PRESENT] == 0 || !listed && s[PROTECTED] == 0 && s[FULL] == 0)) {
            text = "card in, but the controller cannot use it: " + trouble + "; it looks at the card again every"
                    + " second";
        } else if (s[PRESENT] == 0) {
            text = "no card";
        } else if (s[PROTECTED] != 0) {
            text = "card in, write-protected: settings files can be loaded, nothing is written";
        } else if (s[FULL] != 0) {
            text = "card in, full: less than 2 MB free, with the old daily logs deleted";
        } else if (!listed) {
            text = "card in, not ready yet (the controller is mounting it)";
        } else {
            int days = s[DAYS_LEFT] & 0xFFFF;
            text = "card in and ready" + (days != UNKNOWN_DAYS ? ", room for about " + days + " days of logging" : "");
        }
        return text + (s[WRITE_ERROR] != 0 ? " (the last log record could not be written)" : "");
    }

    /** Whether the controller's card task has looked at the card: each look shows it in, out or to be pulled out. */
    private static boolean looked(int[] s) {
        return s[NONE] != 0 || s[PRESENT] != 0 || s[REMOVE] != 0;
    }

    /**
     * The settings files the controller lists (the ten with the highest numbers) and the next name;
     * without one on a card it cannot use as it is, why no save can be written there.
     */
    private void listFiles(String trouble) {
        List<String> files = new ArrayList<>();
        for (int n = 1; n <= FILE_LIST_LENGTH; n++) {
            String name = text("SDKarte_Settings_FileName" + n);
            if (!name.isEmpty()) {
                files.add(name);
            }
        }
        String next = text("SDKarte_Settings_FileNameNext");
        out.println("Settings files: " + (files.isEmpty() ? "none" : String.join(", ", files))
                + (!next.isEmpty() ? "; the next save writes " + next
                        : trouble != null ? "; no save can be written: " + trouble : ""));
    }

    private int[] words(String name) {
        int id = id(name);
        int[] requests = new int[NAME_BYTES / 4];
        for (int i = 0; i < requests.length; i++) {
            requests[i] = id | i << 16;
        }
        return requests;
    }

    private String text(String name) {
        int[] values = controller.getValues(words(name));
        byte[] bytes = new byte[NAME_BYTES];
        for (int i = 0; i < NAME_BYTES; i++) {
            bytes[i] = (byte) (values[i / 4] >>> (8 * (i % 4)));
        }
        int length = 0;
        while (length < NAME_BYTES && bytes[length] != 0) {
            length++;
        }
        return new String(bytes, 0, length, StandardCharsets.UTF_8);
    }

    private void setText(String name, String value) {
        byte[] bytes = new byte[NAME_BYTES];
        byte[] given = value.getBytes(StandardCharsets.UTF_8);
        System.arraycopy(given, 0, bytes, 0, Math.min(given.length, NAME_BYTES));
        int[] values = new int[NAME_BYTES / 4];
        for (int i = 0; i < NAME_BYTES; i++) {
            values[i / 4] |= (bytes[i] & 0xFF) << (8 * (i % 4));
        }
        controller.setValues(words(name), values);
    }

    /**
     * Sets the request as the menu line does and waits for the controller's answer. A save names
     * the file it wrote; a load says "saved" only once the settings it loaded are in storage (the
     * controller saves them a few seconds later by itself; a stop right after the answer must not
     * lose them).
     */
    private void request(File card, String request, String file) throws InterruptedException {
        int phase = id("ModalProgress_Phase");
        int result = id("ModalProgress_Result");
        controller.setValues(new int[] {result, phase}, new int[] {0, 0});
        if (file != null) {
            setText("SDKarte_Settings_FileNameSelected", file);
        }
        String next = text("SDKarte_Settings_FileNameNext");
        long renames = card.getRenameCount();
        // What fails in the request is kept with it, as it happens.
        card.beginRequest(file);
        // A disk that holds the save's file up is told with the settings file it becomes.
        FileWatch.cardSave(file == null ? next : null);
        controller.setValues(new int[] {id(request)}, new int[] {1});
        int[][] answers = new int[1][];
        try {
            waiter.await(() -> (answers[0] = controller.getValues(new int[] {phase, result}))[0] != 0, WAIT_NANOS);
        } finally {
            FileWatch.cardSave(null);
        }
        int[] answer = answers[0];
        String failed = card.endRequest(answer[1]);
        if (answer[0] == 0) {
            throw new UserError(ExitStatus.FAILED, "the controller has not answered yet; card shows its state");
        } else if (answer[0] == 1 && file == null) {
            // The file takes its name last, once it is whole: that name is the file written.
            String written = card.getRenameCount() != renames ? card.getLastRenamed() : next;
            out.println("Settings saved to " + (written == null || written.isEmpty() ? "the card" : written));
        } else if (answer[0] == 1) {
            SaveMonitor.SaveResult saved = awaitSaved(new SaveMonitor(controller));
            if (!saved.saved) {
                throw new UserError(ExitStatus.FAILED, "the settings of " + file + " are loaded for this run, but "
                        + saved);
            }
            out.println("Settings loaded from " + onCard(card, file) + " and saved");
        } else {
            // What the card refused is a refusal; a card that failed is a failure. The card tells
            // what failed on it in words; a card the controller gave up, the failure it gave up on.
            int code = answer[1];
            boolean givenUp = code == -1024 || code == -2003;
            String cause = givenUp ? trouble(card) : failed;
            String reason = failure(code);
            String problem = card.folderProblem();
            String mountFailure = card.getMountFailure();
            if (problem != null) {
                reason = CARD_FAILED + ": it cannot be read, " + problem;
            } else if (givenUp && status()[REMOVE] != 0 && mountFailure != null) {
                // The card is in, but the controller gave it up after its mount failed.
                reason = "the controller has let go of the card after it failed (it shows: the card may be pulled"
                        + " out; " + mountFailure + "); card pull and card insert put it in again";
            } else if (givenUp && status()[REMOVE] != 0) {
                reason = "the controller has let go of the card, as it was asked to (it shows: the card may be pulled"
                        + " out); card pull and card insert put it in again";
            } else if (givenUp && cause != null) {
                reason = CARD_FAILED + ": the controller cannot use it: " + cause;
            } else if (cause != null && code == File.DISK_ERROR) {
                reason = CARD_FAILED + ": " + cause;
            } else if (cause != null && TOLD_BY_THE_CARD.contains(code)) {
                reason = cause;
            }
            throw new UserError(reason.startsWith(CARD_FAILED) ? ExitStatus.FAILED : ExitStatus.REFUSED,
                    (file == null ? "not saved: " : "not loaded, the settings are as they were: ") + reason + " ("
                            + answer[1] + ")");
        }
    }

    /**
     * The file loaded as it is written on the card: the controller finds a name given in another
     * case ("tk400000.set" for TK400000.SET).
     */
    private static String onCard(File card, String file) {
        List<String> opened = card.getOpenedInRequest();
        if (opened.contains(file)) {
            return file;
        }
        for (String name : opened) {
            if (name.equalsIgnoreCase(file)) {
                // The file the user named, in the card's case.
                GivenText.name(name);
                return name;
            }
        }
        return file;
    }

    /**
     * The save of loaded settings. A held time runs for it a step at a time (the storage works at
     * the controller's one-second steps); a running one is waited for as long as the storage
     * writes, however slow the disk.
     */
    private SaveMonitor.SaveResult awaitSaved(SaveMonitor monitor) throws InterruptedException {
        if (!controller.isTimeHeld()) {
            return monitor.awaitSaved();
        }
        SaveMonitor.SaveResult[] outcome = new SaveMonitor.SaveResult[1];
        waiter.await(() -> (outcome[0] = monitor.saveOutcome()) != null, SAVE_TIMEOUT_MILLIS * 1_000_000L);
        return outcome[0] != null ? outcome[0] : SaveMonitor.SaveResult.timedOut(SAVE_TIMEOUT_MILLIS);
    }

    private static final String CARD_FAILED = "the card failed";
    /** Refusals of an entry the card tells better than the code: what is there, or in the way. */
    private static final Set<Integer> TOLD_BY_THE_CARD = Set.of(File.NO_PATH, File.INVALID_NAME, File.DENIED, File.EXIST);

    static String failure(int code) {
        switch (code) {
            case -2010:
                return "the card is write-protected";
            case -1022:
                return "the card is full";
            case -1024:
            case -2003:
                return "no card";
            case -2004:
                return "no such settings file on the card";
            case -2005:
                return "the folder of the settings files is not on the card";
            case -2006:
                return "the card refuses that name";
            case -2007:
                return "that is no file on the card";
            case -2008:
                return "every settings-file number is in use";
            case -1018:
                return "not the name of a settings file of this controller";
            case -1014:
                return "not a whole settings file (cut short or damaged)";
            case -2101:
                return "the file is cut within a settings buffer (not whole 512-byte buffers)";
            case -2102:
                return "a settings buffer in the file is damaged or of another kind";
            case -2103:
                return "the file holds fewer settings than a whole settings file (cut short?)";
            case -2104:
                return "settings are in the file more than once (two files joined?)";
            case -2105:
                return "a setting in the file is not in the form of its value (damaged?)";
            case -2106:
                return "a value in the file is one this controller refuses (another article's, or out of its range)";
            case -2107:
                return "the file changed while it was loaded";
            case -2108:
                return "the file is damaged (settings in it cannot be read)";
            default:
                return CARD_FAILED;
        }
    }
}
