package de.zorvo.zorvovm.jvmtest;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.MappedByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.channels.FileLock;
import java.nio.channels.ReadableByteChannel;
import java.nio.channels.WritableByteChannel;
import java.util.ArrayList;
import java.util.List;

/**
 * A storage area's file channel that passes every call on to the file's own channel and, while
 * recording, notes each write (its position and bytes) and each sync in one list for all areas, in
 * the order they came: what the system's page cache got and what it was told to put on the disk.
 */
final class RecordingChannel extends FileChannel {
    /** A write of {@code bytes} at {@code position}, or a sync of the area ({@code bytes} null). */
    record Event(int area, long position, byte[] bytes) {
        boolean isSync() {
            return bytes == null;
        }
    }

    private static final List<Event> EVENTS = new ArrayList<>();
    private static boolean recording;
    private static long writesNotRecorded;
    private static boolean failNextForce;
    /** The writes still to pass before one fails, or -1 when none is to fail. */
    private static int writesBeforeFailure = -1;

    final int area;
    final FileChannel file;

    RecordingChannel(int area, FileChannel file) {
        this.area = area;
        this.file = file;
    }

    static synchronized void record(boolean on) {
        recording = on;
    }

    static synchronized List<Event> takeEvents() {
        List<Event> taken = new ArrayList<>(EVENTS);
        EVENTS.clear();
        return taken;
    }

    /**
     * The next sync of any area fails with an input/output error after it was done: as a disk
     * whose write-back failed, which the system tells to that one sync and then forgets.
     */
    static synchronized void failNextForce() {
        failNextForce = true;
    }

    /** The next write of any area fails with an input/output error and writes nothing. */
    static synchronized void failNextWrite() {
        failWriteAfter(0);
    }

    /** The write that comes after {@code passing} more writes of any area fails as {@link #failNextWrite}. */
    static synchronized void failWriteAfter(int passing) {
        writesBeforeFailure = passing;
    }

    /** Whether this write (or sync) fails: the failure asked for is taken. */
    private static synchronized boolean takeFailure(boolean write) {
        if (write) {
            if (writesBeforeFailure < 0) {
                return false;
            }
            return writesBeforeFailure-- == 0;
        }
        boolean fail = failNextForce;
        failNextForce = false;
        return fail;
    }

    /** Writes that came while nothing was recorded. */
    static synchronized long writesNotRecorded() {
        return writesNotRecorded;
    }

    private static synchronized void note(Event event) {
        if (recording) {
            EVENTS.add(event);
        } else if (!event.isSync()) {
            writesNotRecorded++;
        }
    }

    @Override
    public int write(ByteBuffer source, long position) throws IOException {
        if (takeFailure(true)) {
            throw new IOException("Input/output error");
        }
        ByteBuffer copy = source.duplicate();
        int written = file.write(source, position);
        byte[] bytes = new byte[written];
        copy.get(bytes);
        note(new Event(area, position, bytes));
        return written;
    }

    @Override
    public void force(boolean metaData) throws IOException {
        file.force(metaData);
        if (takeFailure(false)) {
            throw new IOException("Input/output error");
        }
        note(new Event(area, 0, null));
    }

    @Override
    public int read(ByteBuffer target, long position) throws IOException {
        return file.read(target, position);
    }

    @Override
    public int read(ByteBuffer target) throws IOException {
        return file.read(target);
    }

    @Override
    public long read(ByteBuffer[] targets, int offset, int length) throws IOException {
        return file.read(targets, offset, length);
    }

    @Override
    public int write(ByteBuffer source) throws IOException {
        throw new UnsupportedOperationException("the storage writes at positions");
    }

    @Override
    public long write(ByteBuffer[] sources, int offset, int length) throws IOException {
        throw new UnsupportedOperationException("the storage writes at positions");
    }

    @Override
    public long position() throws IOException {
        return file.position();
    }

    @Override
    public FileChannel position(long position) throws IOException {
        file.position(position);
        return this;
    }

    @Override
    public long size() throws IOException {
        return file.size();
    }

    @Override
    public FileChannel truncate(long size) throws IOException {
        file.truncate(size);
        return this;
    }

    @Override
    public long transferTo(long position, long count, WritableByteChannel target) throws IOException {
        return file.transferTo(position, count, target);
    }

    @Override
    public long transferFrom(ReadableByteChannel source, long position, long count) throws IOException {
        throw new UnsupportedOperationException("the storage writes at positions");
    }

    @Override
    public MappedByteBuffer map(MapMode mode, long position, long size) throws IOException {
        throw new UnsupportedOperationException("the storage maps nothing");
    }

    @Override
    public FileLock lock(long position, long size, boolean shared) throws IOException {
        return file.lock(position, size, shared);
    }

    @Override
    public FileLock tryLock(long position, long size, boolean shared) throws IOException {
        return file.tryLock(position, size, shared);
    }

    @Override
    protected void implCloseChannel() throws IOException {
        file.close();
    }
}
