package de.zorvo.zorvovm;

import de.zorvo.zorvovm.platform.DataDirectoryLock;
import de.zorvo.zorvovm.platform.DataFile;
import de.zorvo.zorvovm.platform.FileGate;
import de.zorvo.zorvovm.platform.FileReason;
import de.zorvo.zorvovm.platform.HeldChanges;
import de.zorvo.zorvovm.platform.HostSettings;
import de.zorvo.zorvovm.platform.OwnFiles;
import de.zorvo.zorvovm.platform.PathWords;
import de.zorvo.zorvovm.platform.Stage2;
import de.zorvo.zorvovm.platform.StartState;
import de.zorvo.zorvovm.platform.Way;

import java.io.IOException;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;

/**
 * What is checked before the controller starts: the command line parsed, the data directory (its
 * folders and files, its lock, whether it can be written), the article it keeps, and the files the
 * run will write; a refusal is one line, before anything runs or is printed.
 */
final class StartChecks {
    private StartChecks() {}

    /** A command line checked, with its data directory taken: all that starts the controller. */
    static final class Checked {
        final CommandLine.Options options;
        final HostSettings settings;
        /** The value names when value commands run, else null. */
        final ValueNames names;

        Checked(CommandLine.Options options, HostSettings settings, ValueNames names) {
            this.options = options;
            this.settings = settings;
            this.names = names;
        }
    }

    /**
     * System property with the launcher's refusal of the start, set where it runs the JVM to check
     * the command line alone (--help and a wrong command line need no controller).
     */
    static final String LAUNCHER_REFUSAL = "zorvovm.refusal";

    /** The console was to read standard input (set once the command line is checked). */
    private static volatile boolean consoleInput;

    /** Whether the console was to read standard input: the lines on it are not run when the start fails. */
    static boolean consoleInput() {
        return consoleInput;
    }

    /**
     * Checks the command line and the data directory, and takes the directory; null when nothing is
     * to start (--help).
     */
    static Checked check(String[] args, String[] notUtf8) {
        GivenText.commandLine(args, notUtf8);
        // Before the command line is parsed: its refusals are printed so too. (An option's
        // argument is never an option, so --ascii there is the option.)
        if (java.util.Arrays.asList(args).contains("--ascii") || !AsciiSpelling.outputTakesUnicode()) {
            // One rule for all the host prints, the value commands' lines and errors too.
            System.setOut(GivenText.asciiStream(System.out));
            System.setErr(GivenText.asciiStream(System.err));
        }
        CommandLine.Options options = CommandLine.parse(args, notUtf8);
        if (options.help) {
            CommandLine.usage(System.out, options.helpOf);
            return null;
        }
        HostSettings settings = options.settings;
        FileWatch.dataDirectory(settings);
        consoleInput = options.headless && options.commands.isEmpty();
        ValueNames names = null;
        if (!options.commands.isEmpty()) {
            names = ValueNames.load();
            ValueCommands.check(names, options.commands);
        }
        // The launcher found too little memory for the controller: the command line was checked, and
        // the start is refused in the launcher's words.
        String launcherRefusal = System.getProperty(LAUNCHER_REFUSAL);
        if (launcherRefusal != null) {
            throw new UserError(ExitStatus.FAILED, launcherRefusal);
        }
        Path data = settings.getDataDirectory();
        // Its refusals quote --data as typed, as those of the other options do (the default as the path).
        String option = "--data " + (options.dataGiven != null ? options.dataGiven : data.toString());
        checkTargets(options);
        String dead = leadsNowhere(data, "make that folder");
        if (dead != null) {
            throw new UserError(ExitStatus.FILE, option + ": it is " + dead + " or give another with --data");
        }
        if (FileGate.exists(data) && !FileGate.isDirectory(data)) {
            throw new UserError(ExitStatus.FILE, option + ": it is " + PathWords.describe(data) + ", not a folder");
        }
        String unreachable = missingBeforeDots(data);
        if (unreachable != null) {
            throw new UserError(ExitStatus.FILE, option + ": " + unreachable);
        }
        // A way through a file (afile.txt/x) leads to no folder that could ever be made: refused as a
        // missing folder is, not taken for a directory that cannot be written.
        Way through = Way.of(Way.absolute(data));
        if (through.block == Way.Block.NOT_FOLDER) {
            throw new UserError(ExitStatus.FILE, option + ": " + through.at + " is " + PathWords.describe(through.at)
                    + ", not a folder; give another directory with --data");
        }
        if (options.dataGiven != null) {
            // As for --export and --png: the folder it goes into is the user's, and a mistyped one is
            // refused rather than made; the data directory itself is made by the first run that keeps
            // something there.
            Path folder = Way.absolute(data).getParent();
            Way way = folder != null ? Way.of(folder) : null;
            String missing = way == null ? null : way.block == Way.Block.MISSING ? PathWords.blocked(way)
                    : way.block == null && FileGate.notExists(way.end) ? "the folder " + way.end + " does not exist"
                    : null;
            if (missing != null) {
                throw new UserError(ExitStatus.FILE, option + ": " + missing + "; make it, or give another directory"
                        + " with --data (no folder is made on the way to it)");
            }
        }
        // A line that changes settings keeps what its run would keep only once its commands went
        // through, a host that runs on once its start is over; a run that ends before leaves
        // nothing it made.
        boolean changes = options.commands.stream().anyMatch(c -> c.kind.changes);
        // A line that only reads keeps nothing in the data directory: its controller's writes (the
        // start it counts, its operating time) stay in memory, and the article of a directory is
        // fixed by the first line that saves into it.
        boolean onlyReads = !changes && !options.commands.isEmpty() && options.inputs.isEmpty();
        // Reads with inputs set keep what they made there (the inputs too) only once they went
        // through, as changes do.
        StartState.Hold hold = onlyReads ? StartState.Hold.READ
                : options.commands.isEmpty() ? StartState.Hold.START : StartState.Hold.COMMANDS;
        StartState.holds(hold);
        HeldChanges.begin(data);
        boolean fresh;
        try {
            try {
                // Each step that makes something goes one at a time with a stop's take-back.
                Path made = data;
                HeldChanges.making(() -> {
                    HeldChanges.makeDirectory(made);
                    return null;
                });
            } catch (IOException e) {
                if (!FileGate.isDirectory(data)) {
                    throw new UserError(ExitStatus.FILE, option + ": cannot use the directory " + data + ": "
                            + FileReason.of(e));
                }
            }
            // From here on as the start's lines spell it: ".." gone up from where the folder before it leads.
            settings = settings.withDataDirectory(Way.withoutDots(data)).withWritesHeld(true);
            data = settings.getDataDirectory();
            FileWatch.dataDirectory(settings);
            checkFolders(option, settings);
            // The lock and what the directory holds with it, in one step: a stop between the two
            // would leave a lock file it cannot tell from another host's.
            HostSettings locking = settings;
            String locked = HeldChanges.making(() -> {
                String refused = DataDirectoryLock.acquire(locking.getDataDirectory(), locking.getStorageDirectory());
                if (refused == null) {
                    HeldChanges.taken(locking);
                }
                return refused;
            });
            if (locked != null) {
                throw new UserError(ExitStatus.FAILED, locked);
            }
            checkReadOnly(option, data, settings, options.commands);
            fresh = FileGate.notExists(HostSettings.areaFile(settings.getStorageDirectory(), 1));
            settings = keptArticle(option, data, settings, options.articleGiven, !onlyReads);
        } catch (UserError e) {
            String stays = HeldChanges.takeBack();
            throw stays == null ? e : new UserError(e.status, Refusal.sentence(e.getMessage()) + " " + capital(stays));
        }
        HostSettings started = settings;
        Path shown = data;
        boolean commands = names != null;
        boolean made = fresh;
        // Not once a stop began meanwhile: it took the run back, and tells its end.
        StartState.beforeStop(() -> tellDataDirectory(options, started, shown, commands, made));
        return new Checked(options, settings, names);
    }

    /** The data directory the run took, in the start's lines. */
    private static void tellDataDirectory(CommandLine.Options options, HostSettings settings, Path data,
            boolean commands, boolean fresh) {
        if (!commands) {
            System.out.println("Data directory: " + data);
            System.out.println("  storage areas: " + Way.withoutDots(settings.getStorageDirectory()));
            System.out.println("  memory card:   " + Way.withoutDots(settings.getCardDirectory()));
            System.out.println("Article number: " + settings.getArticleNumber());
            for (ConfigurationFiles.Blob blob : options.configuration.values()) {
                System.out.println("Configuration: " + blob.summary);
            }
        } else if (fresh) {
            // The value commands say where a data directory begins; the controller tells that it is new.
            System.out.println("Data directory: " + data + (HeldChanges.reading()
                    ? " (it holds no settings; a line that only reads leaves nothing there)" : ""));
        }
        String readOnly = DataDirectoryLock.readOnlyReason();
        if (readOnly != null) {
            System.out.println("Storage: the data directory " + data + " is read-only for this run: " + readOnly
                    + "; the settings, the inputs and the clock are read, and nothing set in this run is kept.");
        }
    }

    /**
     * Why the data directory cannot be reached as written, or null: a folder on the way to it
     * does not exist and a ".." comes after it. The path is taken as the system takes it, which
     * goes up from a folder only where that folder is; so nothing is made for such a path, not
     * the missing folder either.
     */
    private static String missingBeforeDots(Path data) {
        Path absolute = Way.absolute(data);
        Path at = absolute.getRoot();
        Path missing = null;
        for (Path part : absolute) {
            at = at.resolve(part);
            if (missing == null && FileGate.notExists(at)) {
                missing = at;
            } else if (missing != null && part.toString().equals("..")) {
                // Where its links lead, the missing folder as the system finds it.
                Way way = Way.of(missing);
                Path named = way.block == Way.Block.MISSING ? way.at : way.end != null ? way.end : missing;
                return "the folder " + named + " does not exist, and the path goes up from it with \"..\": make that"
                        + " folder, or write the path without it";
            }
        }
        return null;
    }

    /** A clause as a sentence of its own. */
    private static String capital(String clause) {
        return Refusal.sentence(Character.toUpperCase(clause.charAt(0)) + clause.substring(1));
    }

    /**
     * The files the run will write, looked at before anything runs: the picture and the exports
     * (one the data directory keeps for itself is refused, as a folder or a missing folder is).
     * When one is the host's own standard output (/dev/stdout), the host's lines go to standard
     * error, so that the file holds what was written to it alone.
     */
    private static void checkTargets(CommandLine.Options options) {
        List<Path> targets = new ArrayList<>();
        if (options.png != null) {
            FileWatch.userFile(options.png, FileWatch.Kind.PICTURE);
            try {
                UserFiles.checkWritable(options.png, options.settings);
            } catch (UserError e) {
                throw new UserError(e.status, "--png " + options.pngGiven + ": " + e.getMessage());
            }
            targets.add(options.png);
        }
        for (ValueCommand command : options.commands) {
            if (command.kind == ValueCommand.Kind.EXPORT) {
                try {
                    Path file = UserFiles.userPath(command.argument);
                    FileWatch.userFile(file, FileWatch.Kind.EXPORT);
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
     * Refuses a data directory that cannot be used as the run needs it, before anything runs or is
     * printed: a file (or a symbolic link to nothing) where its storage areas or its memory card
     * go, or a read-only directory (its lock file cannot be written) for commands that change
     * settings or without settings to read. One line each, with the status --help gives.
     */
    private static void checkFolders(String option, HostSettings settings) {
        checkFolder(option, settings.getStorageDirectory(), "the storage areas");
        checkFolder(option, settings.getCardDirectory(), "the memory card's files");
        // The files the host opens for writing: a folder or a link to nothing there could be
        // neither written nor read, and the run would say so only after it printed what it read;
        // a pipe would hold the host up for good.
        for (OwnFiles.OwnFile own : OwnFiles.of(settings)) {
            for (Path file : own.present()) {
                checkFile(option, file, own.what);
            }
        }
    }

    private static void checkFile(String option, Path file, String what) {
        String dead = leadsNowhere(file, "make its target or remove the link");
        if (dead != null) {
            throw new UserError(ExitStatus.FILE, option + ": " + file + ", " + what + ", is " + dead);
        }
        if (FileGate.isDirectory(file)) {
            throw new UserError(ExitStatus.FILE, option + ": " + file + ", " + what + ", is a folder; move it away");
        }
        if (FileGate.exists(file) && !FileGate.isRegularFile(file)) {
            throw new UserError(ExitStatus.FILE, option + ": " + file + ", " + what + ", is "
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

    private static void checkFolder(String option, Path folder, String holds) {
        String dead = leadsNowhere(folder, "make that folder or remove the link");
        if (dead != null) {
            throw new UserError(ExitStatus.FILE, option + ": " + folder + ", where the folder with " + holds
                    + " belongs, is " + dead);
        }
        if (FileGate.exists(folder) && !FileGate.isDirectory(folder)) {
            throw new UserError(ExitStatus.FILE, option + ": " + folder + " is " + PathWords.describe(folder)
                    + ", where the folder with " + holds + " belongs; move it away");
        }
    }

    /**
     * The article the run uses on the data directory, which keeps the one its settings were made
     * for: without --article the kept one; another --article is refused (a solar scheme chosen
     * for one article means something else to another). A new data directory keeps this run's;
     * one set up before the article was kept keeps a --article given, and runs the default
     * without one, as it did. Only a run that may save ({@code saves}) keeps one: never a read.
     */
    private static HostSettings keptArticle(String option, Path data, HostSettings settings, boolean given,
            boolean saves) {
        Path file = settings.getArticleFile();
        String what = "the article the data directory keeps";
        // What is in its place was told by checkFolders: a file is there or none.
        if (FileGate.exists(file)) {
            int kept;
            try {
                kept = Stage2.readArticle(file);
            } catch (IllegalArgumentException e) {
                throw new UserError(ExitStatus.FILE, option + ": " + file + ", " + what + ", " + e.getMessage()
                        + "; write the article's number into it, or remove it to keep the one --article gives");
            }
            if (given && kept != settings.getArticleNumber()) {
                throw new UserError(ExitStatus.USAGE, "--article " + settings.getArticleNumber() + ": the data directory "
                        + data + " keeps article " + kept + ", which its settings were made for; leave --article out,"
                        + " or give another directory with --data");
            }
            return settings.withArticleNumber(kept);
        }
        boolean fresh = !FileGate.exists(HostSettings.areaFile(settings.getStorageDirectory(), 1));
        if ((fresh || given) && saves && DataDirectoryLock.readOnlyReason() == null) {
            HeldChanges.keepArticle(file, settings.getArticleNumber());
        }
        return settings;
    }

    /** See {@link #checkFolders}: once the lock tells whether the directory can be written. */
    private static void checkReadOnly(String option, Path data, HostSettings settings, List<ValueCommand> commands) {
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
        // Only where the system says that there are none: a file it cannot look at may hold them.
        if (FileGate.notExists(HostSettings.areaFile(settings.getStorageDirectory(), 1))) {
            throw new UserError(ExitStatus.FAILED, option + ": " + where
                    + " and holds no settings: there is nothing to read, and nothing could be kept there");
        }
    }
}
