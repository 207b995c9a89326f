/*
 * Turns errno values into French reasons and builds the FileStatus that reports a failed file
 * operation. Both Failure forms end in the same place: the shorter one gets its reason from
 * DescribeFileError, the longer one takes it from a caller that knows more, such as the sizes when
 * a file is over its limit.
 */
#include <cerrno>

#include "Files.h"

namespace platform {

std::string DescribeFileError(int error) {
    switch (error) {
        case 0:
            return "aucune erreur";
        case EACCES:
        case EPERM:
            return "accès refusé";
        case EROFS:
            return "support en lecture seule";
        case ENOENT:
            return "fichier ou dossier introuvable";
        case ENOTDIR:
            return "un élément du chemin n'est pas un dossier";
        case EISDIR:
            return "c'est un dossier";
        case EEXIST:
            return "le fichier existe déjà";
        // flock with LOCK_NB reports a lock held elsewhere this way, so ExclusiveFile::Open needs
        // no text of its own for it.
        case EWOULDBLOCK:
            return "fichier utilisé par un autre programme";
        case ENOSPC:
            return "disque plein";
#if defined(EDQUOT)
        // Standard C++ does not promise this name, so the label exists only where the platform
        // defines it; elsewhere such a code falls to the default.
        case EDQUOT:
            return "quota de disque dépassé";
#endif
        case EFBIG:
            return "fichier trop grand";
        case EIO:
            return "erreur d'entrée-sortie";
        case ENAMETOOLONG:
            return "nom de fichier trop long";
        case ELOOP:
            return "trop de liens symboliques";
        case EMFILE:
        case ENFILE:
            return "trop de fichiers ouverts";
        case ENOMEM:
            return "mémoire insuffisante";
        case EBUSY:
            return "ressource occupée";
        case EXDEV:
            return "fichier temporaire sur un autre support";
        case ETXTBSY:
            return "fichier en cours d'exécution";
        case EINTR:
            return "opération interrompue";
        case EOVERFLOW:
            return "fichier trop grand pour ce système";
        // lseek gives ESPIPE on a pipe, and opening a device node with nothing behind it gives
        // ENXIO or ENODEV.
        case ESPIPE:
        case ENXIO:
        case ENODEV:
            return "ce n'est pas un fichier ordinaire";
        // NotARegularFile also reports EINVAL but passes its own reason, so this text does not
        // appear there.
        case EINVAL:
            return "opération impossible sur ce fichier";
        case EBADF:
            return "fichier non ouvert";
        case EFAULT:
            return "adresse invalide";
        case ENOLCK:
            return "verrou impossible sur ce fichier";
        case EDEADLK:
            return "verrou en conflit avec un autre programme";
        case EMLINK:
            return "trop de liens vers ce fichier";
        case ENOTEMPTY:
            return "dossier non vide";
        // Linux gives EOPNOTSUPP and ENOTSUP the same number, and two equal case labels do not
        // compile, hence the test around the second.
        case EOPNOTSUPP:
#if EOPNOTSUPP != ENOTSUP
        case ENOTSUP:
#endif
        case ENOSYS:
            return "opération non prise en charge par ce support";
        case ESTALE:
            return "fichier disparu du support réseau";
        case ETIMEDOUT:
            return "délai dépassé";
        case ENOTCONN:
        case ECONNABORTED:
        case ECONNRESET:
        case EHOSTDOWN:
        case ENETDOWN:
        case ENETUNREACH:
            return "support réseau injoignable";
        case EPIPE:
            return "plus personne ne lit ce fichier";
        case ECANCELED:
            return "opération annulée";
        case EILSEQ:
            return "nom de fichier aux caractères invalides";
#if defined(EUCLEAN)
        case EUCLEAN:
            return "système de fichiers endommagé";
#endif
#if defined(ENOMEDIUM)
        case ENOMEDIUM:
            return "aucun support dans le lecteur";
#endif
        default:
            // The number keeps an unlisted error identifiable.
            return "erreur inattendue du système (code " + std::to_string(error) + ")";
    }
}

FileStatus FileStatus::Failure(int error, const std::string& action, const std::string& path) {
    // A 0 is described as EIO, the code the other form stores for it; otherwise a failure would
    // read « aucune erreur ».
    return Failure(error, action, path, DescribeFileError(error != 0 ? error : EIO));
}

FileStatus FileStatus::Failure(int error, const std::string& action, const std::string& path,
                               const std::string& reason) {
    FileStatus status;
    status.error = error != 0 ? error : EIO;
    status.reason = reason;
    // For action "lecture de", path "a.txt" and EACCES this gives: lecture de « a.txt » : accès
    // refusé.
    status.detail = action + " « " + path + " » : " + reason;
    return status;
}

}  // namespace platform
