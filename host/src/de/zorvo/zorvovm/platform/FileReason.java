package de.zorvo.zorvovm.platform;

import java.nio.file.AccessDeniedException;
import java.nio.file.DirectoryNotEmptyException;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.FileSystemException;
import java.nio.file.FileSystemLoopException;
import java.nio.file.NoSuchFileException;
import java.nio.file.NotDirectoryException;
import java.util.Map;

/** Why an operation on a file failed, in the words of the host's messages. */
public final class FileReason {
    private FileReason() {}

    /**
     * Why an operation on a file failed, in words that can follow "cannot write FILE: " (the
     * file's name is told beside it already): never the exception's name, the system's own
     * reasons in words of a sentence.
     */
    public static String of(Exception e) {
        if (e instanceof FileSystemException) {
            String given = ((FileSystemException) e).getReason();
            if (given != null) {
                return systemReason(given.replace(" or unable to access attributes of symbolic link", ""));
            }
            for (Map.Entry<Class<? extends FileSystemException>, String> kind : FILE_SYSTEM_REASONS.entrySet()) {
                if (kind.getKey().isInstance(e)) {
                    return kind.getValue();
                }
            }
            return "the file system refused it";
        }
        String message = e.getMessage();
        if (message != null && message.startsWith("/")) {
            // "/path: reason", or the path alone.
            int colon = message.lastIndexOf(": ");
            message = colon >= 0 ? message.substring(colon + 2) : null;
        }
        return message == null || message.isBlank() ? "the system gave no reason" : systemReason(message);
    }

    /** The reasons of the file system's failures that carry none of the system's. */
    private static final Map<Class<? extends FileSystemException>, String> FILE_SYSTEM_REASONS = Map.of(
            AccessDeniedException.class, "permission denied",
            NoSuchFileException.class, "no such file or folder",
            FileAlreadyExistsException.class, "something of that name is in the way",
            NotDirectoryException.class, "it is not a folder",
            DirectoryNotEmptyException.class, "the folder is not empty",
            FileSystemLoopException.class, "its symbolic links go round in a loop");

    /** The system's reasons (strerror) as a part of a sentence; one it does not know, lower-cased. */
    private static final Map<String, String> SYSTEM_REASONS = Map.ofEntries(
            Map.entry("No space left on device", "no space left on the device"),
            Map.entry("Operation not permitted", "the operation is not permitted"),
            Map.entry("Permission denied", "permission denied"),
            Map.entry("Read-only file system", "the file system is read-only"),
            Map.entry("Is a directory", "it is a folder"),
            Map.entry("Not a directory", "a part of its path is not a folder"),
            Map.entry("No such file or directory", "no such file or folder"),
            Map.entry("File exists", "something of that name is in the way"),
            Map.entry("Input/output error", "the system reported an input/output error"),
            Map.entry("Disk quota exceeded", "the disk quota is used up"),
            Map.entry("File too large", "the file would grow past the largest size allowed"),
            Map.entry("Too many levels of symbolic links", "its symbolic links go round in a loop"),
            Map.entry("Device or resource busy", "the device is busy"),
            Map.entry("No such device or address", "no device answers there"),
            Map.entry("File name too long", "the name is too long"));

    private static String systemReason(String text) {
        String known = SYSTEM_REASONS.get(text);
        if (known != null) {
            return known;
        }
        boolean word = text.length() > 1 && Character.isUpperCase(text.charAt(0)) && Character.isLowerCase(text.charAt(1));
        return word ? Character.toLowerCase(text.charAt(0)) + text.substring(1) : text;
    }
}
