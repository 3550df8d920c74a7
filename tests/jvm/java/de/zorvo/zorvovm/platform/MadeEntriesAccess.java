package de.zorvo.zorvovm.platform;

import java.io.IOException;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.util.List;
import java.util.function.Consumer;

/**
 * Lets the JVM tests come between the host's look for a missing entry and the call that makes it,
 * as another process may: what the run then takes for its own.
 */
public final class MadeEntriesAccess {
    private MadeEntriesAccess() {}

    /** From now on {@code before} runs with each folder the host makes, right before its mkdir (null: none). */
    public static void beforeEachMkdir(Consumer<Path> before) {
        MadeEntries.maker = before == null ? FileGate::createDirectory : folder -> {
            before.accept(folder);
            FileGate.createDirectory(folder);
        };
    }

    /** Makes a folder as the card's and the storage's folders are made; the folders this run made. */
    public static List<Path> makeFolders(Path folder) throws IOException {
        return MadeEntries.makeFolders(folder);
    }

    /** Whether the run took the entry for one it made. */
    public static boolean made(Path entry) {
        return MadeEntries.contains(entry);
    }

    /**
     * Opens a file for writing as the lock and the storage areas are opened (made when missing;
     * {@code there}: the look found it), {@code before} run right before each open; whether this
     * open made the file.
     */
    public static boolean openMakes(Path file, boolean there, Runnable before) throws IOException {
        MadeEntries.Opened opened = MadeEntries.open(options -> {
            before.run();
            return FileGate.open(file, options);
        }, there, StandardOpenOption.WRITE);
        opened.channel.close();
        return opened.made;
    }
}
