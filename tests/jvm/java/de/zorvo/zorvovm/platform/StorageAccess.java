package de.zorvo.zorvovm.platform;

import java.nio.channels.FileChannel;
import java.nio.file.Path;
import java.util.function.BiFunction;

/** Lets the JVM tests put a channel of their own between the host's storage and its area files. */
public final class StorageAccess {
    private StorageAccess() {}

    /**
     * Every area file that {@link Storage} opens for writing from now on goes through the channel
     * that {@code wrap} makes of the file's own channel.
     */
    public static void wrapAreaChannels(BiFunction<Path, FileChannel, FileChannel> wrap) {
        Storage.opener = (file, options) -> wrap.apply(file, FileGate.open(file, options));
    }
}
