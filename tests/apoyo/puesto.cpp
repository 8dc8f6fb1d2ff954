/*
 * Gives a test a directory whose queue keys are locked for it, and reads data files. The
 * constructor tries new directories until reclama locks a key for each bus, and libera undoes a
 * failed try. Entry i of buses, claves and cerrojos belongs to one bus. The destructor removes
 * leftover queues while the locks are still held, then releases the keys and the directory.
 */
#include "apoyo/puesto.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/msg.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

const char* const carpeta_cerrojos = "/tmp/pruebas_claves";

std::string nombre_cerrojo(key_t clave) {
  std::ostringstream nombre;
  nombre << carpeta_cerrojos << "/" << std::hex << static_cast<unsigned>(clave);
  return nombre.str();
}

// An exclusive lock on the key's file, held until the descriptor closes; -1 when another
// test holds it. Its holder removes the file before it lets go, so a lock taken on a file
// that is no longer at its name is no claim: then the new file is tried.
int cierra_clave(key_t clave) {
  mkdir(carpeta_cerrojos, 0700);
  const std::string nombre = nombre_cerrojo(clave);
  for (;;) {
    // O_CLOEXEC matters for the lock too: a program that inherited the descriptor would keep it
    // held after the test closed its own.
    const int fd = open(nombre.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cerrojo de clave: " + nombre);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      close(fd);
      return -1;
    }
    struct stat abierto, en_su_nombre;
    if (fstat(fd, &abierto) == 0 && stat(nombre.c_str(), &en_su_nombre) == 0 &&
        abierto.st_ino == en_su_nombre.st_ino && abierto.st_dev == en_su_nombre.st_dev)
      return fd;
    close(fd);
  }
}

// Only ENOENT counts as free; any other error is taken as a queue.
bool hay_cola(key_t clave) { return msgget(clave, 0) != -1 || errno != ENOENT; }

std::vector<std::string> campos(const std::string& linea) {
  std::vector<std::string> resultado;
  for (std::size_t inicio = 0;;) {
    const std::size_t fin = linea.find("\t\t", inicio);
    // For the last field fin is npos and substr stops at the end of the line. An empty line gives
    // one empty field.
    resultado.push_back(linea.substr(inicio, fin - inicio));
    if (fin == std::string::npos) return resultado;
    inicio = fin + 2;
  }
}

}  // namespace

Puesto::Puesto(std::vector<int> buses_) : buses(std::move(buses_)) {
  for (int intento = 0; intento < 100; ++intento) {
    directorio = std::make_unique<DirectorioTemporal>();
    if (reclama()) return;
    libera();
  }
  throw std::runtime_error("no free queue key after 100 directories");
}

Puesto::~Puesto() {
  for (int bus : retira_colas()) ADD_FAILURE() << "a program left the queue of bus " << bus << " behind";
  libera();
}

key_t Puesto::clave(int bus) const {
  for (std::size_t i = 0; i < buses.size(); ++i)
    if (buses[i] == bus) return claves[i];
  ADD_FAILURE() << "bus " << bus << " was not claimed";
  return -1;
}

bool Puesto::reclama() {
  for (int bus : buses) {
    // ftok uses the low 8 bits of bus, so 11 and 267 give the same key; the second lock then fails
    // in every directory, as it does for a repeated bus.
    const key_t k = ftok(ruta().c_str(), bus);
    if (k == -1) return false;
    claves.push_back(k);
    const int fd = cierra_clave(k);
    if (fd < 0) return false;
    cerrojos.push_back(fd);
    if (hay_cola(k)) return false;  // left by a run that was killed, or not a test's at all
  }
  return true;
}

void Puesto::libera() {
  // After a failed claim claves can be one longer than cerrojos, so counting the locks unlinks
  // only files held here.
  for (std::size_t i = 0; i < cerrojos.size(); ++i) {
    unlink(nombre_cerrojo(claves[i]).c_str());
    close(cerrojos[i]);
  }
  cerrojos.clear();
  claves.clear();
  directorio.reset();
}

int Puesto::cola(int bus) const {
  const key_t k = clave(bus);
  return k == -1 ? -1 : msgget(k, 0);
}

std::vector<int> Puesto::retira_colas() {
  std::vector<int> dejadas;
  for (std::size_t i = 0; i < claves.size(); ++i) {
    const int cola = msgget(claves[i], 0);
    if (cola == -1) continue;
    // A removed queue is not found again, so one that the test takes back itself does not fail it
    // in the destructor.
    msgctl(cola, IPC_RMID, nullptr);
    dejadas.push_back(buses[i]);
  }
  return dejadas;
}

int Datos::columna(const std::string& etiqueta) const {
  if (cabecera.size() < 2) return -1;
  const std::vector<std::string> titulos = campos(cabecera[1]);
  for (std::size_t i = 0; i < titulos.size(); ++i)
    if (titulos[i] == etiqueta) return static_cast<int>(i);
  return -1;
}

Datos lee_datos(const std::string& ruta) {
  Datos datos;
  std::ifstream archivo(ruta);
  // A file that cannot be opened fails the first getline, which leaves both lists empty.
  for (std::string linea; std::getline(archivo, linea);) {
    if (!linea.empty() && linea[0] == '#')
      datos.cabecera.push_back(linea);
    else
      datos.filas.push_back(campos(linea));
  }
  return datos;
}
