#include <cerrno>
#include <cstring>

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
        case EWOULDBLOCK:
            return "fichier utilisé par un autre programme";
        case ENOSPC:
            return "disque plein";
#if defined(EDQUOT)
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
        default:
            return std::string("erreur système ") + std::to_string(error) + " (" +
                   std::strerror(error) + ")";
    }
}

FileStatus FileStatus::Failure(int error, const std::string& action, const std::string& path) {
    FileStatus status;
    status.error = error != 0 ? error : EIO;
    status.detail = action + " « " + path + " » : " + DescribeFileError(status.error);
    return status;
}

}  // namespace platform
