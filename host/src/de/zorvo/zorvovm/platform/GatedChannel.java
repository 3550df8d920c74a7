package de.zorvo.zorvovm.platform;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.MappedByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.channels.FileLock;
import java.nio.channels.ReadableByteChannel;
import java.nio.channels.WritableByteChannel;
import java.nio.file.Path;

/**
 * A file's channel whose calls into the file system go through the gate ({@link FileStamps}), each
 * stamped with the file it works on: its reads, writes, flushes, size, locks and its close.
 */
final class GatedChannel extends FileChannel {
    private final Path file;
    private final FileChannel channel;
    /** A pipe's or a device's channel: its calls are bounded by their own watch. */
    private final boolean transfer;

    private GatedChannel(Path file, FileChannel channel, boolean transfer) {
        this.file = file;
        this.channel = channel;
        this.transfer = transfer;
    }

    static FileChannel of(Path file, FileChannel channel, boolean transfer) {
        return channel instanceof GatedChannel ? channel : new GatedChannel(file, channel, transfer);
    }

    private <T> T gate(FileStamps.Call call, FileStamps.Body<T> body) throws IOException {
        return transfer ? FileStamps.transfer(call, file, body) : FileStamps.call(call, file, body);
    }

    @Override
    public int read(ByteBuffer target) throws IOException {
        return gate(FileStamps.Call.READ, () -> channel.read(target));
    }

    @Override
    public long read(ByteBuffer[] targets, int offset, int length) throws IOException {
        return gate(FileStamps.Call.READ, () -> channel.read(targets, offset, length));
    }

    @Override
    public int read(ByteBuffer target, long position) throws IOException {
        return gate(FileStamps.Call.READ, () -> channel.read(target, position));
    }

    @Override
    public int write(ByteBuffer source) throws IOException {
        return gate(FileStamps.Call.WRITE, () -> channel.write(source));
    }

    @Override
    public long write(ByteBuffer[] sources, int offset, int length) throws IOException {
        return gate(FileStamps.Call.WRITE, () -> channel.write(sources, offset, length));
    }

    @Override
    public int write(ByteBuffer source, long position) throws IOException {
        return gate(FileStamps.Call.WRITE, () -> channel.write(source, position));
    }

    @Override
    public long position() throws IOException {
        return channel.position();
    }

    @Override
    public FileChannel position(long position) throws IOException {
        channel.position(position);
        return this;
    }

    @Override
    public long size() throws IOException {
        return gate(FileStamps.Call.LOOK, channel::size);
    }

    @Override
    public FileChannel truncate(long size) throws IOException {
        gate(FileStamps.Call.WRITE, () -> {
            channel.truncate(size);
            return null;
        });
        return this;
    }

    @Override
    public void force(boolean metaData) throws IOException {
        gate(FileStamps.Call.FLUSH, () -> {
            channel.force(metaData);
            return null;
        });
    }

    @Override
    public long transferTo(long position, long count, WritableByteChannel target) throws IOException {
        return gate(FileStamps.Call.READ, () -> channel.transferTo(position, count, target));
    }

    @Override
    public long transferFrom(ReadableByteChannel source, long position, long count) throws IOException {
        return gate(FileStamps.Call.WRITE, () -> channel.transferFrom(source, position, count));
    }

    @Override
    public MappedByteBuffer map(MapMode mode, long position, long size) throws IOException {
        // A mapping's reads and writes are the memory's, out of any call's reach: not offered.
        throw new UnsupportedOperationException("the host maps no file");
    }

    @Override
    public FileLock lock(long position, long size, boolean shared) throws IOException {
        FileLock lock = gate(FileStamps.Call.LOCK, () -> channel.lock(position, size, shared));
        return new Lock(lock);
    }

    @Override
    public FileLock tryLock(long position, long size, boolean shared) throws IOException {
        FileLock lock = gate(FileStamps.Call.LOCK, () -> channel.tryLock(position, size, shared));
        return lock == null ? null : new Lock(lock);
    }

    @Override
    protected void implCloseChannel() throws IOException {
        gate(FileStamps.Call.CLOSE, () -> {
            channel.close();
            return null;
        });
    }

    /** A lock of this channel, whose release goes through the gate too. */
    private final class Lock extends FileLock {
        private final FileLock lock;

        Lock(FileLock lock) {
            super(GatedChannel.this, lock.position(), lock.size(), lock.isShared());
            this.lock = lock;
        }

        @Override
        public boolean isValid() {
            return lock.isValid();
        }

        @Override
        public void release() throws IOException {
            gate(FileStamps.Call.UNLOCK, () -> {
                lock.release();
                return null;
            });
        }
    }
}
