on mouseUp
  acceptName
end
