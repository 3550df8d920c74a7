package de.zorvo.zorvovm.jvmtest;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.stream.Stream;

/** The data directory of a JVM test (set by the test runner) and file helpers. */
final class TestFiles {
    private TestFiles() {}

    /** The test's data directory, emptied. */
    static Path freshDataDirectory() throws IOException {
        Path data = Paths.get(System.getProperty("zorvovm.data"));
        deleteTree(data);
        Files.createDirectories(data);
        return data;
    }

    static void deleteTree(Path path) throws IOException {
        if (!Files.exists(path, LinkOption.NOFOLLOW_LINKS)) {
            return;
        }
        if (Files.isDirectory(path, LinkOption.NOFOLLOW_LINKS)) {
            try (Stream<Path> entries = Files.list(path)) {
                for (Path entry : (Iterable<Path>) entries::iterator) {
                    deleteTree(entry);
                }
            }
        }
        Files.delete(path);
    }
}
