package de.zorvo.zorvovm.platform;

import java.nio.file.Path;

/** A data directory file's keeper for the JVM tests. */
public final class KeeperAccess {
    private final DataFile.Keeper keeper = new DataFile.Keeper("Test: the file");

    /** Puts back what the file held before (null: none), as a refused change does. */
    public void putBack(Path file, String content) {
        keeper.putBack(file, content);
    }
}
