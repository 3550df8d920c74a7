package de.zorvo.zorvovm.platform;

import de.zorvo.zorvovm.platform.KeptWrites.Held;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.file.FileSystemException;
import java.nio.file.NoSuchFileException;
import java.nio.file.OpenOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.BasicFileAttributes;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.Objects;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicIntegerArray;

/**
 * The non-volatile storage areas, one file each in the data directory ({@code storage/area-N.bin}),
 * opened on first use. Unwritten bytes read as 0xFF, as erased flash does. A write is kept in
 * memory when {@link #writeStorage} returns, in pages that the reads look at over the file (the
 * controller reads back each block it writes); a sync of its area ({@link #syncStorage}) writes
 * the area's writes kept since the last one, one call per run of adjacent bytes, and flushes the
 * file: they are on the disk once it returns, and {@link #close} does the same for what no sync
 * followed. The controller's storage asks for a sync where the order on the disk matters: one copy
 * whole before the other is overwritten, a save on the disk before it is reported saved. Only a
 * sync decides what is on the disk, so nothing is lost by writing at it: a save of a data
 * directory in use wrote hundreds of small blocks, each a call a slow disk made wait, and a sync
 * after every block cost hundreds of flushes. A write the system fails there is a failed sync of
 * the area: nothing written since the last sync is known on the disk.
 *
 * <p>An area file that can be read but not written (a read-only file or mount, an immutable file,
 * a full disk that keeps a short file from growing to the area's size) is opened read-only for the
 * whole run: the controller reads its settings and every write fails; so is every area of a data
 * directory whose lock cannot be taken for writing ({@link DataDirectoryLock#readOnlyReason}).
 * An area is made whole or not at all: one the disk has no room for (looked at before, for all the
 * areas still to be made) is not begun, and one whose filling fails is taken back to what was
 * there; an area not made reads as erased, as a new one does, and is read-only for the run. The
 * read-only areas are told in one line ({@link #readOnlyNote}), by the host where it fits.
 * A write counts only when its file is still the one opened at its place: a file removed or
 * replaced while the host runs fails every sync. Faults are told once per area and kind in a run
 * as one line on the console and reach the controller as {@link StorageFault}.
 *
 * <p>An area opened for writing is locked for as long as the host runs, so that no second host
 * writes it beside this one ({@link DataDirectoryLock} refuses to start one); an area that another
 * process holds is read-only for the run. Nothing else in the process opens the area files: the
 * system drops a process's lock on a file when any of its channels to that file closes.
 *
 * <p>A command line that changes settings holds the controller's writes and syncs in memory
 * ({@link HostSettings#areWritesHeld}) until its commands went through: the controller reads what
 * it wrote, and nothing reaches the files, nor is an area made or filled, until
 * {@link #releaseHeldWrites} lets them out in their order, each held sync a sync as above; a line
 * that is refused leaves the areas as they were. An area that could not be made is told at the
 * start as without holding.
 */
public class Storage extends PlatformComponent {
    private final int[] sizes;
    private final FileChannel[] channels;
    /** Per area: why it is open read-only for this run, or null. */
    private final String[] readOnly;
    /** Per area: its fault now (cleared when the area works again), or null. */
    private final String[] faults;
    /** Per area: the identity of the file opened (its file key), or null. */
    private final Object[] fileKeys;
    /** Per area: not made in this run (no file): it reads as erased and is read-only. */
    private final boolean[] unmade;
    /** Per area: written since its last sync. */
    private final boolean[] unsynced;
    /**
     * Per area: its syncs that failed in this run, read without the lock. The system reports a
     * write it could not put on the disk to one sync only and then forgets it: the next sync of
     * the area succeeds, whoever asks for it, though the write never reached the disk.
     */
    private final AtomicIntegerArray syncFailures;
    /** Why the disk has no room for the areas, once found: none of them is made then. */
    private String noRoom;
    /** The last problem told, whichever area: one fault of several areas is told once. */
    private String lastTold;
    /** The faults told in this run, by area and problem: each is told once, however often it comes back. */
    private final java.util.Set<String> told = new java.util.HashSet<>();
    /**
     * The read-only areas told in this run, by area and cause: the start's line and the one of the
     * areas made once a command line went through tell each once.
     */
    private final java.util.Set<String> readOnlyTold = new java.util.HashSet<>();
    /**
     * The writes and syncs that went to the system and returned, failed ones too. Read without
     * the lock, which a call that hangs in the system holds.
     */
    private volatile long callsReturned;
    /** The writes and syncs that went to the system: one more than those returned while one is out. */
    private volatile long callsBegun;
    /**
     * The calls returned (an area's filling's too) and the writes kept in memory: a save's progress.
     * Read without the lock.
     */
    private volatile long progress;
    /** Set by {@link #stopWrites}. */
    private final AtomicBoolean writesStopped = new AtomicBoolean();
    /** The writes and syncs go to memory until {@link #releaseHeldWrites}. */
    private volatile boolean holding;
    /** The writes held go to the files now. */
    private boolean releasing;
    /** Per area: its file is made (or filled to its size) only once the held writes are released. */
    private final boolean[] deferred;
    /** Per area: deferred, and no file was there: this run makes it. */
    private final boolean[] madeByRun;
    /** The writes and syncs held, in their order. */
    private final List<Held> held = new ArrayList<>();
    /** Per area: the writes not in the file yet (held or pending), and those its next sync writes. */
    private final KeptWrites kept;
    /** Set while the area files are closed: what fails then is not told. */
    private boolean closing;

    public Storage(int[] sizes) {
        super(sizes);
        this.sizes = sizes.clone();
        channels = new FileChannel[sizes.length];
        readOnly = new String[sizes.length];
        faults = new String[sizes.length];
        fileKeys = new Object[sizes.length];
        unmade = new boolean[sizes.length];
        unsynced = new boolean[sizes.length];
        syncFailures = new AtomicIntegerArray(sizes.length);
        deferred = new boolean[sizes.length];
        madeByRun = new boolean[sizes.length];
        kept = new KeptWrites(this.sizes, this::readFile);
    }

    @Override
    protected synchronized void attached(PlatformHost host) {
        holding = host.getSettings().areWritesHeld();
    }

    /** Why the area is read-only in this run or failed last, or null while it works. */
    public synchronized String getProblem(int area) {
        checkedArea(area);
        return readOnly[area] != null ? "is read-only: it " + readOnly[area] : faults[area];
    }

    public int getAreaCount() {
        return sizes.length;
    }

    public int getAreaSize(int area) {
        return sizes[checkedArea(area)];
    }

    /** The file that holds the area. */
    public Path getAreaFile(int area) {
        checkedArea(area);
        HostSettings current = settings();
        AreaFiles known = areaFiles;
        if (known == null || known.of != current) {
            known = new AreaFiles(current, sizes.length);
            areaFiles = known;
        }
        return known.files[area];
    }

    /**
     * The areas' files as the settings name them, named once: every sync that writes looks at its
     * file, and each name cost a string and two paths.
     */
    private static final class AreaFiles {
        final HostSettings of;
        final Path[] files;

        AreaFiles(HostSettings of, int count) {
            this.of = of;
            Path directory = of.getStorageDirectory();
            files = new Path[count];
            for (int area = 0; area < count; area++) {
                files[area] = HostSettings.areaFile(directory, area);
            }
        }
    }

    private volatile AreaFiles areaFiles;

    public synchronized void readStorage(int area, int offset, byte[] buffer, int bufferOffset, int length) {
        checkAccess(area, offset, buffer, bufferOffset, length);
        if (!kept.covers(area, offset, length)) {
            long begun = StartPhases.kept() ? System.nanoTime() : 0;
            readFile(area, offset, buffer, bufferOffset, length);
            if (begun != 0) {
                StartPhases.storageRead(System.nanoTime() - begun);
            }
        }
        // What was written and is not in the file yet, over what the file holds.
        kept.readOver(area, offset, buffer, bufferOffset, length);
    }

    /**
     * The bytes of a small read (the controller's are a block each) and of every write pass
     * through one direct buffer, as the calls hold the lock: a heap buffer cost each call a
     * temporary direct buffer of the JDK's and one copy more, and the JDK keeps such a buffer of
     * a joined write's size for each thread that made one, out of the process's little direct
     * memory. It grows to the largest write (a copy of a settings block: some 60 KiB).
     */
    private static final int SMALL_CALL = 4096;
    private ByteBuffer direct;

    private ByteBuffer direct(int length) {
        if (direct == null || direct.capacity() < length) {
            int page = KeptWrites.PAGE;
            direct = ByteBuffer.allocateDirect(Math.max(SMALL_CALL, (length + page - 1) / page * page));
        }
        return direct.clear().limit(length);
    }

    /** What the area's file holds there (erased where it is short or not made). */
    private void readFile(int area, int offset, byte[] buffer, int bufferOffset, int length) {
        try {
            FileChannel channel = channel(area);
            if (channel == null) {
                Arrays.fill(buffer, bufferOffset, bufferOffset + length, (byte) 0xFF);
                return;
            }
            ByteBuffer target = length <= SMALL_CALL ? direct(length) : ByteBuffer.wrap(buffer, bufferOffset, length);
            int start = target.position();
            long position = offset;
            while (target.hasRemaining()) {
                int read = channel.read(target, position);
                if (read < 0) {
                    break;
                }
                position += read;
            }
            int got = target.position() - start;
            if (target.isDirect()) {
                target.flip().get(buffer, bufferOffset, got);
            }
            if (got < length) {
                // A file cut short by hand reads as erased.
                Arrays.fill(buffer, bufferOffset + got, bufferOffset + length, (byte) 0xFF);
            }
        } catch (IOException e) {
            throw fault(area, "cannot be read", "the controller goes on without it", e);
        }
    }

    /**
     * Keeps the write in memory, in the pages the reads look at, until the area's next sync (or
     * the release of the held writes, while holding). What the area takes is looked at here: a
     * read-only area, or a storage given up, fails the write at once.
     */
    public synchronized void writeStorage(int area, int offset, byte[] buffer, int bufferOffset, int length) {
        checkAccess(area, offset, buffer, bufferOffset, length);
        if (writesStopped.get()) {
            throw stopped(area, null);
        }
        channel(area);
        if (readOnly[area] != null) {
            // Told when the area was opened.
            throw new StorageFault("storage area " + area + " " + getProblem(area), null);
        }
        if (length == 0) {
            return;
        }
        kept.overlay(area, offset, buffer, bufferOffset, length);
        Held write = new Held(area, offset, Arrays.copyOfRange(buffer, bufferOffset, bufferOffset + length));
        if (holding) {
            held.add(write);
        } else {
            kept.keep(write);
        }
        progress++;
    }

    /**
     * Puts every write of the area so far on the disk: writes what was kept of it since its last
     * sync, then flushes the file; returns at once when nothing was written since. A failure,
     * of the writes or of the flush, is a fault of the area and counts as a failed sync: what was
     * written since the last sync may or may not be on the disk. True when the sync is held in
     * memory with the writes ({@link #holdsWrites}): nothing of them is on the disk until a sync
     * after {@link #releaseHeldWrites} returns, with no failed sync of the area meanwhile (a
     * release that failed counts as one).
     */
    public synchronized boolean syncStorage(int area) {
        checkedArea(area);
        if (writesStopped.get()) {
            // Its writes may not be on the disk: no sync after the stop gave the save up is one.
            throw stopped(area, null);
        }
        if (holding) {
            // A sync with nothing written since the last one held is that one.
            Held last = held.isEmpty() ? null : held.get(held.size() - 1);
            if (last == null || last.area != area || last.bytes != null) {
                held.add(new Held(area, 0, null));
            }
            return true;
        }
        flush(area);
        return false;
    }

    /** Writes what is kept of the area, then flushes its file: the work of a sync not held. */
    private void flush(int area) {
        writePending(area);
        if (!unsynced[area] || channels[area] == null) {
            return;
        }
        callsBegun++;
        try {
            channels[area].force(false);
        } catch (IOException e) {
            syncFailures.incrementAndGet(area);
            throw fault(area, "cannot be written", "the controller keeps its settings in memory and writes them "
                    + "again", e);
        } finally {
            callsReturned++;
            progress++;
        }
        unsynced[area] = false;
    }

    /**
     * Writes the area's writes kept since its last sync to its file: the bytes of adjacent (or
     * overlapping) writes joined, the later write's over the earlier one's, one call for each run.
     * Their order within the run is no matter, as only the sync after them decides what is on the
     * disk. A write that fails drops the rest and is a failed sync of the area; the pages then
     * show what the file holds. A run taken back begins no further call.
     */
    private void writePending(int area) {
        List<KeptWrites.Run> runs = kept.takeRuns(area);
        if (runs.isEmpty()) {
            return;
        }
        try {
            FileChannel channel = channels[area];
            for (KeptWrites.Run run : runs) {
                if (takenBack()) {
                    throw new IOException("the run was taken back");
                }
                unsynced[area] = true;
                callsBegun++;
                try {
                    writeFully(channel, area, run.start, run.bytes);
                } finally {
                    refusedSince = 0;
                    callsReturned++;
                    progress++;
                }
            }
            checkStillThere(area);
        } catch (IOException e) {
            syncFailures.incrementAndGet(area);
            if (writesStopped.get()) {
                throw stopped(area, e);
            }
            throw fault(area, "cannot be written", "the controller keeps its settings in memory and writes them "
                    + "again", e);
        } finally {
            if (!releasing) {
                // Nothing of the area is kept now: the reads look at the file alone (what a failed
                // write did not put there is lost, as the failed sync tells the controller).
                kept.dropPages(area);
            }
        }
        faults[area] = null;
        lastTold = null;
    }

    /**
     * Writes the bytes at the position of the area's file. A write the system refuses for now
     * (EAGAIN) is tried again as long as the stop lets it, for as long as a save may go without a
     * write.
     */
    private void writeFully(FileChannel channel, int area, long position, byte[] bytes) throws IOException {
        ByteBuffer source = direct(bytes.length).put(bytes).flip();
        QuietTimer refused = null;
        while (source.hasRemaining()) {
            int written = channel.write(source, position);
            if (written == 0) {
                // The system asks to try again later (EAGAIN).
                if (refused == null) {
                    refused = new QuietTimer(TimeUnit.SECONDS.toNanos(REFUSED_SECONDS));
                    refusedArea = area;
                    refusedSince = System.nanoTime();
                }
                if (writesStopped.get() || !refused.moving(position)) {
                    throw new IOException("Resource temporarily unavailable");
                }
                pause();
            }
            position += written;
        }
    }

    /**
     * The syncs of the area that failed so far in this run, whoever asked for them. A writer whose
     * own sync succeeds while this count moved since its writes holds them as not on the disk:
     * the failed sync may have taken their fault with it. Not synchronized: a hanging storage call
     * holds the lock.
     */
    public int getSyncFailures(int area) {
        return syncFailures.get(checkedArea(area));
    }

    /**
     * The writes kept in memory and the storage calls (writes and syncs) that returned so far,
     * failed ones too: the measure of a save's progress. The disk works inside a call, so a call
     * that returns is progress as a write kept is. Read without the lock.
     */
    public long getProgress() {
        return progress;
    }

    /**
     * Whether a write or sync of an area failed and none of it has succeeded since: the
     * controller's saves do not go forward. Read without the lock, as a hanging call holds it.
     */
    public boolean failing() {
        for (String fault : faults) {
            if (fault != null) {
                return true;
            }
        }
        return false;
    }

    /** The storage calls begun so far (each write and sync that went to the system). */
    public long getCallsBegun() {
        return callsBegun;
    }

    /** Whether a storage call is in the system now. Read without the lock, which that call holds. */
    public boolean callOut() {
        return callsBegun != callsReturned;
    }

    /**
     * Whether the file of an area opened for writing was removed or replaced while the host runs:
     * what the area held is gone with it. Read without the lock.
     */
    public boolean areaFilesGone() {
        for (int area = 0; area < sizes.length; area++) {
            Object key = fileKeys[area];
            if (key == null) {
                continue;
            }
            try {
                if (!key.equals(FileGate.readAttributes(getAreaFile(area), BasicFileAttributes.class).fileKey())) {
                    return true;
                }
            } catch (IOException | SecurityException e) {
                return true;
            }
        }
        return false;
    }

    /** Whether {@link #stopWrites} gave the storage up. */
    public boolean writesStopped() {
        return writesStopped.get();
    }

    /**
     * Takes no write or sync from now on: a stop that gave its save up leaves the areas as they
     * are, and what it told is what the next start finds; false when it was given up before. A
     * call still out in the system (a sync the disk does not answer, a write it keeps
     * interrupting) is left where it is: closing its channel would wait for it, and the host ends
     * without it. Not synchronized: that call holds the lock.
     */
    public boolean stopWrites() {
        // Two waits that give up at once: one of them tells it.
        return writesStopped.compareAndSet(false, true);
    }

    /**
     * The command line went through: the writes and syncs held so far go to the files in their
     * order (an area not made yet is made first), each held sync writing and flushing what its
     * area was written before it, and from now on each write waits for its area's sync only. An
     * area whose write or sync fails takes none of its later ones, as a save stops at a copy it
     * cannot write: the fault is told, and the area's other copy keeps what it held. Returns the
     * line of the areas that turned out read-only, or null.
     */
    public synchronized String releaseHeldWrites() {
        if (!holding) {
            return null;
        }
        releasing = true;
        holding = false;
        try {
            return release();
        } finally {
            releasing = false;
        }
    }

    /**
     * Before a host that runs on goes through: where every write held so far goes into an area
     * that this run makes (a new data directory's), those areas are made and the writes go to them
     * now (those no held sync followed wait for the next sync, as any write), so that the start,
     * not the stop, waits for a slow disk, and a stop meanwhile takes back files that are wholly
     * the run's. An area that was there before takes nothing here: a stop
     * before the run goes through leaves it as it was. The writes from now on are held until
     * {@link #releaseHeldWrites}. Once the run is taken back the next write is not begun. A new
     * data directory's areas are made here also where the controller wrote nothing to them yet:
     * its first writes may come only after the run went through, and the start, not the stop,
     * waits for them all the same.
     * Returns the line of the areas that turned out read-only, or null.
     */
    public synchronized String writeHeldIntoNewAreas() {
        if (!holding || takenBack() || (held.isEmpty() ? !onlyNewAreasToMake() : !holdsOnlyForNewAreas())) {
            return null;
        }
        releasing = true;
        holding = false;
        try {
            return release();
        } finally {
            holding = true;
            releasing = false;
        }
    }

    /** Whether areas are still to be made, and every one of them is one this run makes (a new directory's). */
    private boolean onlyNewAreasToMake() {
        boolean any = false;
        for (int area = 0; area < sizes.length; area++) {
            if (deferred[area]) {
                if (!madeByRun[area]) {
                    return false;
                }
                any = true;
            }
        }
        return any;
    }

    /**
     * Whether every write held so far goes into an area that this run makes (or none is held):
     * writing them takes nothing of a directory in use.
     */
    public synchronized boolean holdsOnlyForNewAreas() {
        for (Held write : held) {
            if (!madeByRun[write.area]) {
                return false;
            }
        }
        return true;
    }

    /**
     * Whether the run is taken back: it ended at its start. What it holds is dropped, a release of
     * it under way begins no further call, and the close writes and flushes nothing.
     */
    private boolean takenBack() {
        return StartState.ended();
    }

    /**
     * Whether the writes go to memory now: a save the controller knows done is not on the disk.
     * Read without the lock.
     */
    public boolean holdsWrites() {
        return holding;
    }

    /**
     * Lets out what was held, in its order, as if it came now: each write is kept for its area's
     * sync, and each sync writes its area's writes before it and flushes them, so that every sync
     * stays where it was and one mechanism joins the writes. A run taken back meanwhile begins no
     * further call.
     */
    private String release() {
        boolean anyDeferred = false;
        for (int area = 0; area < sizes.length; area++) {
            if (deferred[area]) {
                anyDeferred = true;
                deferred[area] = false;
                if (channels[area] != null) {
                    // A short file read until now: opened again to be filled.
                    AreaMaker.closeQuietly(channels[area]);
                    channels[area] = null;
                }
            }
        }
        boolean[] failed = new boolean[sizes.length];
        boolean stopped = false;
        for (Held entry : held) {
            if (takenBack()) {
                // The run is taken back: the rest is dropped with it, and no area is made for it.
                stopped = true;
                break;
            }
            if (failed[entry.area]) {
                continue;
            }
            int failures = syncFailures.get(entry.area);
            try {
                if (entry.bytes == null) {
                    syncStorage(entry.area);
                } else {
                    writeStorage(entry.area, entry.offset, entry.bytes, 0, entry.bytes.length);
                }
            } catch (StorageFault e) {
                // Told where it happened. Counted as a failed sync of the area (once): the
                // controller holds what it wrote there as not on the disk, and writes it again.
                failed[entry.area] = true;
                kept.dropPending(entry.area);
                if (syncFailures.get(entry.area) == failures) {
                    syncFailures.incrementAndGet(entry.area);
                }
            }
        }
        held.clear();
        for (int area = 0; area < sizes.length; area++) {
            if (stopped) {
                kept.dropPending(area);
            }
            // What is still kept for a sync to come, over what the file holds now.
            kept.pagesOfPending(area);
        }
        return anyDeferred && !stopped ? readOnlyNote() : null;
    }

    /** How long a write the system refuses for now (EAGAIN) is tried again. */
    private static final int REFUSED_SECONDS = 15;
    /** Since when (System.nanoTime) the write under way has been refused for now, or 0. */
    private volatile long refusedSince;
    /** The area of that write. */
    private volatile int refusedArea;

    /**
     * The write under way that the system has refused for now (EAGAIN) again and again, in words
     * with how long ("a write to storage area 1 (/d/storage/area-1.bin), which the system has
     * refused for 2 s"), once it has been refused for at least {@code nanos}; otherwise null. Read
     * without the lock, which the write holds.
     */
    public String refusedFor(long nanos) {
        long since = refusedSince;
        long now = System.nanoTime();
        if (since == 0 || now - since < nanos) {
            return null;
        }
        int area = refusedArea;
        return "a write to storage area " + area + " (" + getAreaFile(area) + "), which the system has refused for "
                + TimeUnit.NANOSECONDS.toSeconds(now - since) + " s";
    }

    private static void pause() {
        try {
            Thread.sleep(1);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }

    private StorageFault stopped(int area, Exception e) {
        return new StorageFault("storage area " + area + " takes no more writes: the host stops", e);
    }

    @Override
    public void close() {
        if (writesStopped.get()) {
            // Given up: a call still out holds the lock, and the host ends; the system closes the files.
            return;
        }
        closeAreas();
    }

    private synchronized void closeAreas() {
        closing = true;
        for (int area = 0; area < channels.length; area++) {
            if (channels[area] != null) {
                if (!takenBack()) {
                    // The controller syncs what it writes; this is for a write it did not. What
                    // is held stays so: its command line did not go through.
                    try {
                        flush(area);
                    } catch (StorageFault e) {
                        // Nothing more can be done for it at the stop.
                    }
                }
                AreaMaker.closeQuietly(channels[area]);
                channels[area] = null;
            }
            kept.dropPending(area);
            unsynced[area] = false;
            readOnly[area] = null;
            faults[area] = null;
            fileKeys[area] = null;
            unmade[area] = false;
            deferred[area] = false;
            madeByRun[area] = false;
            kept.dropPages(area);
        }
        held.clear();
        noRoom = null;
        closing = false;
    }

    /**
     * What was written went to the file opened for the area: a file removed (or replaced) while
     * the host runs still takes writes through the open channel, but nobody reads them again.
     */
    private void checkStillThere(int area) throws IOException {
        Object key;
        try {
            key = FileGate.readAttributes(getAreaFile(area), BasicFileAttributes.class).fileKey();
        } catch (NoSuchFileException e) {
            throw new NoSuchFileException(getAreaFile(area).toString(), null, "the file was removed while the host runs");
        }
        if (fileKeys[area] != null && !fileKeys[area].equals(key)) {
            throw new FileSystemException(getAreaFile(area).toString(), null,
                    "the file was replaced by another while the host runs");
        }
    }

    private int checkedArea(int area) {
        if (area < 0 || area >= sizes.length) {
            throw new IllegalArgumentException("no storage area " + area);
        }
        return area;
    }

    private void checkAccess(int area, int offset, byte[] buffer, int bufferOffset, int length) {
        Objects.checkFromIndexSize(offset, length, getAreaSize(area));
        Objects.checkFromIndexSize(bufferOffset, length, buffer.length);
    }

    /**
     * The area's file, opened on first use: for writing, else read-only for the run (told by
     * {@link #readOnlyNote}); null for an area not made. An area that cannot be opened at all is
     * tried again at the next call.
     */
    private FileChannel channel(int area) {
        if (channels[area] != null || unmade[area] || deferred[area]) {
            return channels[area];
        }
        Path file = getAreaFile(area);
        String locked = DataDirectoryLock.readOnlyReason();
        if (locked != null) {
            // Told with the lock: nothing of this directory is written in this run.
            try {
                FileChannel channel = AreaMaker.openForReading(file);
                channels[area] = channel;
                readOnly[area] = "is in a read-only data directory (" + locked + ")";
                return channel;
            } catch (IOException | SecurityException e) {
                throw fault(area, "cannot be read", "the controller runs without it", e);
            }
        }
        String notWritable;
        boolean existed = FileGate.exists(file);
        try {
            long before = existed ? FileGate.size(file) : 0;
            String notMade = existed ? "cannot grow to its size" : "cannot be made";
            if (before < sizes[area] && noRoom == null) {
                noRoom = roomMissing();
            }
            String limited = AreaMaker.fileSizeLimited(sizes[area]);
            if (limited != null) {
                notWritable = limited;
            } else if (before < sizes[area] && noRoom != null) {
                notWritable = notMade + " (" + noRoom + ")";
            } else if (holding && before < sizes[area]) {
                // Made or filled once the command line goes through; until then it reads as it is.
                deferred[area] = true;
                madeByRun[area] = !existed;
                channels[area] = existed ? AreaMaker.openForReading(file) : null;
                return channels[area];
            } else {
                AreaMaker.Made made = AreaMaker.make(opener, file, sizes[area], existed, before, notMade, this::takenBack,
                        () -> progress++);
                if (made.channel != null) {
                    fileKeys[area] = made.fileKey;
                    channels[area] = made.channel;
                    faults[area] = null;
                    return made.channel;
                }
                notWritable = made.notWritable;
            }
        } catch (IOException | SecurityException | UnsupportedOperationException e) {
            notWritable = "cannot be opened for writing (" + FileReason.of(e) + ")";
        }
        if (FileGate.notExists(file)) {
            // Nothing made: it reads as a new area does.
            unmade[area] = true;
        } else {
            try {
                channels[area] = AreaMaker.openForReading(file);
            } catch (IOException | SecurityException e) {
                // Tried again at the next call, and told once a run.
                throw fault(area, notWritable + " and cannot be read", "the controller runs without it", e);
            }
        }
        readOnly[area] = notWritable;
        faults[area] = null;
        lastTold = notWritable;
        return channels[area];
    }

    /**
     * Null when the disk has room for every area still to be made whole; else how much they need
     * and how much it has. Told before anything is written: a half-made area would fill the disk
     * and still keep nothing.
     */
    private String roomMissing() {
        long needed = 0;
        Path folder = settings().getStorageDirectory().toAbsolutePath();
        for (int area = 0; area < sizes.length; area++) {
            if (channels[area] != null || unmade[area]) {
                continue;
            }
            try {
                Path file = getAreaFile(area);
                needed += Math.max(0, sizes[area] - (FileGate.exists(file) ? FileGate.size(file) : 0));
            } catch (IOException e) {
                needed += sizes[area];
            }
        }
        while (folder != null && !FileGate.exists(folder)) {
            folder = folder.getParent();
        }
        try {
            long free = folder != null ? FileGate.usableSpace(folder) : Long.MAX_VALUE;
            return needed <= free ? null : "the storage areas need " + mebibytes(needed) + ", and the disk has "
                    + mebibytes(free) + " free";
        } catch (IOException | SecurityException e) {
            // Not known: the filling finds out.
            return null;
        }
    }

    private static String mebibytes(long bytes) {
        return String.format(Locale.ROOT, "%.1f MiB", bytes / (1024.0 * 1024.0));
    }

    /**
     * The areas that are read-only for this run for a cause of their own (not a read-only data
     * directory, which is told with its lock) in one line; null when there is none, or none that
     * was not told before in this run. The areas are opened for it.
     */
    public synchronized String readOnlyNote() {
        if (DataDirectoryLock.readOnlyReason() != null) {
            return null;
        }
        Map<String, List<Integer>> causes = new LinkedHashMap<>();
        boolean anyUnmade = false;
        for (int area = 0; area < sizes.length; area++) {
            try {
                channel(area);
            } catch (StorageFault e) {
                // Told as a fault.
                continue;
            }
            if (readOnly[area] != null && readOnlyTold.add(area + " " + readOnly[area])) {
                causes.computeIfAbsent(readOnly[area], c -> new ArrayList<>()).add(area);
                anyUnmade |= unmade[area];
            }
        }
        if (causes.isEmpty()) {
            return null;
        }
        StringBuilder line = new StringBuilder();
        int told = 0;
        for (Map.Entry<String, List<Integer>> cause : causes.entrySet()) {
            List<Integer> areas = cause.getValue();
            line.append(line.length() == 0 ? "Storage area" : "; storage area").append(areas.size() == 1 ? " " : "s ");
            for (int i = 0; i < areas.size(); i++) {
                line.append(i == 0 ? "" : i == areas.size() - 1 ? " and " : ", ").append(areas.get(i));
            }
            line.append(" (").append(areas.size() == 1 ? getAreaFile(areas.get(0)) : settings().getStorageDirectory())
                    .append(") ").append(cause.getKey());
            told += areas.size();
        }
        if (anyUnmade) {
            return line + "; nothing of this run is saved there.";
        }
        return line + (told == 1 ? "; it is read-only for this run: the controller runs on the settings it holds"
                : "; they are read-only for this run: the controller runs on the settings they hold")
                + " and saves nothing there.";
    }

    /**
     * How area files are opened for writing: a test puts a channel between that records the writes
     * and syncs of a save, to make the states a power cut may leave from them.
     */
    static volatile AreaMaker.Opener opener = FileGate::open;

    /** One line, unless the same problem of another area was the last told (a full disk, say). */
    private void tell(String where, String problem, String then) {
        if (!problem.equals(lastTold)) {
            lastTold = problem;
            System.out.println(where + problem + then);
        }
    }

    /** A fault of the area: told once a run (by area and kind) and handed to the controller. */
    private StorageFault fault(int area, String what, String then, Exception e) {
        String problem = what + " (" + FileReason.of(e) + ")";
        if (writesStopped.get() || takenBack() || closing) {
            // The stop closed the area, or took the run's files back, or the close writes what no
            // sync followed: the controller's last reads and writes fail unsaid.
            return new StorageFault("storage area " + area + " " + problem, e);
        }
        faults[area] = problem;
        if (told.add(area + " " + problem)) {
            tell("Storage area " + area + " (" + getAreaFile(area) + ") ", problem, "; " + then + ".");
        }
        return new StorageFault("storage area " + area + " " + problem, e);
    }
}
