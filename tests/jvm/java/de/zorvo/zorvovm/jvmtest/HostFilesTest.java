package de.zorvo.zorvovm.jvmtest;

import de.zorvo.zorvovm.MainAccess;
import de.zorvo.zorvovm.platform.DataDirectoryLock;
import de.zorvo.zorvovm.platform.DataFile;
import de.zorvo.zorvovm.platform.HeldChanges;
import de.zorvo.zorvovm.platform.HostSettings;
import de.zorvo.zorvovm.platform.StartState;
import de.zorvo.zorvovm.platform.KeeperAccess;
import de.zorvo.zorvovm.platform.MadeEntriesAccess;
import de.zorvo.zorvovm.platform.OwnFiles;

import java.io.IOException;
import java.io.RandomAccessFile;
import java.io.UncheckedIOException;
import java.nio.channels.FileChannel;
import java.nio.channels.FileLock;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;

/** The files the host writes and reads, without the library: where a name leads, what a write leaves, how far a read goes. */
public final class HostFilesTest {
    private HostFilesTest() {}

    /**
     * A ".." after a symbolic link goes up from where the link leads, as the system reads it:
     * the file written is the one `cat` finds, and the own-file check sees the data directory's.
     */
    static void dotDotAfterALink(Path work) throws IOException {
        Path data = Files.createDirectories(work.resolve("D"));
        Files.createDirectories(data.resolve("storage"));
        Path folder = Files.createDirectories(work.resolve("W"));
        Files.createSymbolicLink(folder.resolve("L"), data.resolve("storage"));
        Path named = MainAccess.userPath(folder.resolve("L/../x.set").toString());
        DataFile.replace(named, "x".getBytes(StandardCharsets.US_ASCII));
        Check.that(Files.exists(data.resolve("x.set")) && !Files.exists(folder.resolve("x.set")),
                "L/../x.set is written beside the link's target, D/x.set, not W/x.set");
        HostSettings settings = HostSettings.defaults().withDataDirectory(data);
        Files.writeString(data.resolve("article"), "10386247\n");
        String own = OwnFiles.whichOne(settings, MainAccess.userPath(folder.resolve("L/../article").toString()));
        Check.that(own != null && own.contains("article file"), "L/../article is the data directory's article file ("
                + own + ")");
        Check.that(OwnFiles.whichOne(settings, MainAccess.userPath(folder.resolve("article").toString())) == null,
                "W/article is none of its files");
    }

    /**
     * A killed write's temporary file is removed when no process holds its lock, whatever runs
     * under its process number now (PID 1, this test's own); one held locked stays.
     */
    static void leftTemporaryFiles(Path work) throws IOException {
        Path folder = Files.createDirectories(work.resolve("left"));
        Path file = folder.resolve("x.set");
        long self = ProcessHandle.current().pid();
        Path underOne = folder.resolve(".x.set.1-0123abcd.tmp");
        Path underSelf = folder.resolve(".x.set." + self + "-89abcdef.tmp");
        Path held = folder.resolve(".x.set." + self + "-fedcba98.tmp");
        for (Path left : new Path[] {underOne, underSelf, held}) {
            Files.writeString(left, "half");
        }
        try (FileChannel holder = FileChannel.open(held, StandardOpenOption.WRITE); FileLock lock = holder.lock()) {
            DataFile.replace(file, "whole".getBytes(StandardCharsets.US_ASCII));
            Check.that(!Files.exists(underOne), "one left under PID 1, which runs, is removed");
            Check.that(!Files.exists(underSelf), "one left under a number that runs again is removed");
            Check.that(Files.exists(held), "one whose write holds its lock stays");
            Check.that(lock.isValid(), "its lock is not taken from it");
        }
        Check.that(Files.readString(file).equals("whole"), "the file is written whole");
    }

    /** Putting a file back reads no further than what it is to hold: a file of gigabytes is replaced, not read. */
    static void putBackReadsNoFurther(Path work) throws IOException {
        Path file = work.resolve("inputs");
        try (RandomAccessFile huge = new RandomAccessFile(file.toFile(), "rw")) {
            huge.setLength(3L << 30);  // sparse: no room taken
        }
        try {
            new KeeperAccess().putBack(file, "0 32 1\n");
            Check.that(Files.size(file) == 7 && Files.readString(file).equals("0 32 1\n"),
                    "a file of 3 GB is put back to what it held");
        } catch (OutOfMemoryError e) {
            Check.that(false, "putting back a file of 3 GB ran out of memory: " + e.getMessage());
        }
    }

    /**
     * An open that makes its file when missing (the lock's, a storage area's) takes the file for
     * its own only where its own open made it: each case with what another process does right
     * before the first open (make the file, remove it), whether the look found it, and whether
     * the open made it.
     */
    static void openMakesOnlyItsOwn(Path work) throws IOException {
        Path folder = Files.createDirectories(work.resolve("opens"));
        Object[][] cases = {
            {"missing, made by another after the look", false, "make", false},
            {"there, removed by another after the look", true, "remove", true},
            {"missing, nothing meanwhile", false, null, true},
            {"there, nothing meanwhile", true, null, false},
        };
        int number = 0;
        for (Object[] row : cases) {
            Path file = folder.resolve("f" + number++);
            boolean there = (Boolean) row[1];
            if (there) {
                Files.writeString(file, "theirs");
            }
            String meanwhile = (String) row[2];
            boolean[] done = {false};
            boolean made = MadeEntriesAccess.openMakes(file, there, () -> {
                if (meanwhile == null || done[0]) {
                    return;
                }
                done[0] = true;
                try {
                    if (meanwhile.equals("make")) {
                        Files.writeString(file, "theirs");
                    } else {
                        Files.delete(file);
                    }
                } catch (IOException e) {
                    throw new UncheckedIOException(e);
                }
            });
            Check.that(made == (Boolean) row[3] && Files.isRegularFile(file), row[0] + ": "
                    + (made ? "made by this open" : "opened as it is, not this run's"));
        }
    }

    /**
     * A refused run takes back only what its own calls made: where another process makes the
     * data directory, its lock file and a folder on the card's way between the run's look and its
     * mkdir, those stay (and the card's folder the run made, which holds that folder, says so);
     * where none does, all of it goes.
     */
    static void takeBackLeavesWhatOthersMade(Path work) throws IOException {
        for (boolean another : new boolean[] {true, false}) {
            String what = another ? "with another process's folders and lock file" : "made by the run alone";
            Path data = Files.createDirectories(work.resolve(another ? "raced" : "alone")).resolve("D");
            HostSettings settings = HostSettings.defaults().withDataDirectory(data);
            Path lock = data.resolve("lock");
            Path card = settings.getCardDirectory();
            Path theirs = card.resolve("LOG");
            Path ours = theirs.resolve("2026");
            StartState.holds(StartState.Hold.COMMANDS);
            HeldChanges.begin(data);
            MadeEntriesAccess.beforeEachMkdir(folder -> {
                try {
                    if (another && folder.equals(data)) {
                        Files.createDirectory(data);
                        Files.createFile(lock);
                    } else if (another && folder.equals(theirs)) {
                        Files.createDirectory(theirs);
                    }
                } catch (IOException e) {
                    throw new UncheckedIOException(e);
                }
            });
            String stays;
            try {
                HeldChanges.makeDirectory(data);
                Check.that(DataDirectoryLock.acquire(data, settings.getStorageDirectory()) == null,
                        what + ": the run takes the lock");
                HeldChanges.taken(settings);
                MadeEntriesAccess.makeFolders(ours);
                Check.that(MadeEntriesAccess.made(card) && MadeEntriesAccess.made(ours)
                        && MadeEntriesAccess.made(theirs) == !another, what + ": the run made the card's folder and "
                        + ours.getFileName() + (another ? ", not " + theirs.getFileName() : " and the folder between"));
                stays = HeldChanges.takeBack();
            } finally {
                MadeEntriesAccess.beforeEachMkdir(null);
                DataDirectoryLock.release();
            }
            if (another) {
                Check.that(Files.isDirectory(data) && Files.isRegularFile(lock) && Files.isDirectory(theirs)
                        && !Files.exists(ours), what + ": the take-back leaves the data directory, its lock file and "
                        + theirs.getFileName() + ", and removes " + ours.getFileName());
                Check.that(("the folder " + card + ", which this run made, stays: it holds LOG, which this run did not"
                        + " make").equals(stays), what + ": the card's folder stays for what it holds, said so ("
                        + stays + ")");
            } else {
                Check.that(!Files.exists(data) && stays == null, what + ": the take-back removes all of it (" + stays
                        + ")");
            }
        }
    }

    public static void main(String[] args) throws IOException {
        Path work = TestFiles.freshDataDirectory();
        dotDotAfterALink(work);
        leftTemporaryFiles(work);
        putBackReadsNoFurther(work);
        openMakesOnlyItsOwn(work);
        takeBackLeavesWhatOthersMade(work);
        Check.finish();
    }
}
