package de.zorvo.zorvovm.jvmtest;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.List;
import java.util.concurrent.TimeUnit;
import java.util.stream.Stream;

/** The data directory of a JVM test (set by the test runner) and file helpers. */
final class TestFiles {
    private TestFiles() {}

    /** The test's data directory, emptied: a mount an earlier run left in it is unmounted first. */
    static Path freshDataDirectory() throws IOException {
        Path data = Paths.get(System.getProperty("zorvovm.data")).toAbsolutePath();
        for (Path mount : mountsUnder(data)) {
            if (!unmount(mount)) {
                throw new IOException("a mount an earlier run left on " + mount + " cannot be unmounted");
            }
        }
        deleteTree(data);
        Files.createDirectories(data);
        return data;
    }

    /** Mounts a tmpfs of {@code size} on {@code mount} (made when missing); false where none can be. */
    static boolean mountTmpfs(Path mount, String size) throws IOException, InterruptedException {
        Files.createDirectories(mount);
        return command("mount", "-t", "tmpfs", "-o", "size=" + size, "tmpfs", mount.toString());
    }

    /**
     * Unmounts what is mounted on {@code mount}, lazily when it is busy; whether nothing is mounted
     * there any more.
     */
    static boolean unmount(Path mount) {
        try {
            Path where = mount.toAbsolutePath();
            if (mounted(where) && !command("umount", where.toString())) {
                // Busy (a process that has not let go yet): detached now, freed when it lets go.
                command("umount", "-l", where.toString());
            }
            return !mounted(where);
        } catch (IOException | InterruptedException e) {
            return false;
        }
    }

    /** Whether something is mounted on the folder. */
    static boolean mounted(Path folder) throws IOException {
        return mountPoints().contains(folder.toAbsolutePath().toString());
    }

    /** The mount points below the folder, deepest first. */
    static List<Path> mountsUnder(Path folder) throws IOException {
        String prefix = folder.toAbsolutePath() + "/";
        List<Path> under = new ArrayList<>();
        for (String point : mountPoints()) {
            if (point.startsWith(prefix)) {
                under.add(Paths.get(point));
            }
        }
        under.sort(Comparator.comparing(Path::getNameCount).reversed());
        return under;
    }

    /** The mount points of this process's mount namespace (/proc/self/mountinfo). */
    private static List<String> mountPoints() throws IOException {
        Path info = Paths.get("/proc/self/mountinfo");
        List<String> points = new ArrayList<>();
        if (!Files.exists(info)) {
            return points;
        }
        for (String line : Files.readAllLines(info)) {
            String[] fields = line.split(" ");
            if (fields.length > 4) {
                // Blanks and the like are octal escapes there.
                points.add(unescape(fields[4]));
            }
        }
        return points;
    }

    private static String unescape(String field) {
        StringBuilder text = new StringBuilder();
        for (int i = 0; i < field.length(); i++) {
            char c = field.charAt(i);
            if (c == '\\' && i + 3 < field.length()) {
                text.append((char) Integer.parseInt(field.substring(i + 1, i + 4), 8));
                i += 3;
            } else {
                text.append(c);
            }
        }
        return text.toString();
    }

    /** Runs a system command; whether it ended with 0 within ten seconds. */
    private static boolean command(String... command) throws IOException, InterruptedException {
        Process p = new ProcessBuilder(command).redirectErrorStream(true).start();
        p.getInputStream().readAllBytes();
        return p.waitFor(10, TimeUnit.SECONDS) && p.exitValue() == 0;
    }

    /** Copies the folder {@code from} with all in it to {@code to} (which must not exist yet). */
    static void copyTree(Path from, Path to) throws IOException {
        try (Stream<Path> entries = Files.walk(from)) {
            for (Path entry : (Iterable<Path>) entries::iterator) {
                Files.copy(entry, to.resolve(from.relativize(entry).toString()), LinkOption.NOFOLLOW_LINKS);
            }
        }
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
